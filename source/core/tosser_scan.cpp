#include "tosser_scan.hpp"

#include "log_faults.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"
#include "reading/log_reading.hpp"

#include <cstdint>
#include <string_view>

namespace kestrow {

namespace {

constexpr std::size_t none = std::string_view::npos;

// Where the first "sent=" and the first "Toss=" of a message end, found in one pass over its
// equals signs, as each key ends in one: a find of each key would run over the message twice
// and stop at every "s" and "T" (the counts of both ways are in bench/README.md).
struct KeyEnds {
    std::size_t sent = none;
    std::size_t toss = none;
};

KeyEnds findKeys(std::string_view message)
{
    constexpr std::size_t keyLength = 5;
    KeyEnds ends;
    for (std::size_t sign = message.find('=', keyLength - 1); sign != none; sign = message.find('=', sign + 1)) {
        const std::string_view key = message.substr(sign + 1 - keyLength, keyLength);
        if (key == "sent=" && ends.sent == none)
            ends.sent = sign + 1;
        else if (key == "Toss=" && ends.toss == none)
            ends.toss = sign + 1;
        if (ends.sent != none && ends.toss != none)
            break;
    }
    return ends;
}

// Nothing after the key: the number is read as 0.
std::uint32_t numberAt(std::string_view message, std::size_t at)
{
    return at == none ? 0u : readNumber(message.substr(at));
}

} // namespace

LineRule tosserRule(const DateKey& key) { return ruleFor(key, "SQSH", "E"); }

void scanTosserLines(LogReading& reading, TosserTotals& totals)
{
    constexpr std::string_view end = "End";
    for (auto lines = takeLinesOfDay(reading); !lines.empty(); lines = takeLinesOfDay(reading)) {
        for (std::string_view line : lines) {
            // The reading handed on only lines that show the tosser's rule.
            std::string_view message = line.substr(LogColumns::message);
            if (!message.starts_with(end))
                continue;
            const KeyEnds ends = findKeys(message);
            totals.outMessages += numberAt(message, ends.sent);
            totals.inMessages += numberAt(message, ends.toss);
        }
    }
}

void scanTosserLog(Output& out, const DateKey& key, TosserTotals& totals)
{
    constexpr std::string_view name = "SQUISH.LOG";
    LogReading reading;
    LogFault refusal;
    if (!openLogReading(name, tosserRule(key), reading, refusal)) {
        writeText(out, "Konnte Squish.LOG nicht finden :-( \n");
        noteLogFault(out, name, refusal);
        return;
    }
    scanTosserLines(reading, totals);
    noteLogFault(out, name, endLogReading(reading));
}

} // namespace kestrow
