#include "tosser_scan.hpp"

#include "log_faults.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"
#include "reading/log_reading.hpp"

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace kestrow {

namespace {

// Where the first "sent=" and the first "Toss=" of a message end, found in one pass over its
// equals signs: each occurrence of a key ends in an equals sign of its own.
struct KeyEnds {
    std::size_t sent = std::string_view::npos;
    std::size_t toss = std::string_view::npos;
};

// Bit 7 of each byte of `word` that is an equals sign, exactly (no carry crosses bytes).
inline std::uint64_t equalsSigns(std::uint64_t word)
{
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = word ^ 0x3D3D3D3D3D3D3D3Du;
    return ~(((x & low7) + low7) | x | low7);
}

// Takes the sign at `at` when a key of its own ends there; true when both keys are found.
inline bool takeSign(const char* text, std::size_t at, KeyEnds& ends)
{
    std::uint32_t before, sent, toss;
    std::memcpy(&before, text + at - 4, sizeof before);
    std::memcpy(&sent, "sent", sizeof sent);
    std::memcpy(&toss, "Toss", sizeof toss);
    if (before == sent && ends.sent == std::string_view::npos)
        ends.sent = at + 1;
    else if (before == toss && ends.toss == std::string_view::npos)
        ends.toss = at + 1;
    return ends.sent != std::string_view::npos && ends.toss != std::string_view::npos;
}

KeyEnds findKeys(std::string_view message)
{
    KeyEnds ends;
    const char* text = message.data();
    const std::size_t size = message.size();
    std::size_t at = 4;
    // Eight characters at a time: the signs stand a few apart, too near for a call per sign to pay.
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + 8 <= size; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            for (std::uint64_t signs = equalsSigns(word); signs != 0; signs &= signs - 1)
                if (takeSign(text, at + static_cast<std::size_t>(std::countr_zero(signs)) / 8, ends))
                    return ends;
        }
    }
    for (; at < size; ++at)
        if (text[at] == '=' && takeSign(text, at, ends))
            return ends;
    return ends;
}

// Nothing after the key: the number is read as 0.
std::uint32_t numberAt(std::string_view message, std::size_t at)
{
    return at == std::string_view::npos ? 0u : readNumber(message.substr(at));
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
            KeyEnds ends = findKeys(message);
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
