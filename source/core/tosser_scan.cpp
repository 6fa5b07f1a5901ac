#include "tosser_scan.hpp"

#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"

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

KeyEnds findKeys(std::string_view message)
{
    KeyEnds ends;
    const char* text = message.data();
    for (std::size_t at = 4; at < message.size(); ++at) {
        const void* sign = std::memchr(text + at, '=', message.size() - at);
        if (sign == nullptr)
            break;
        at = static_cast<std::size_t>(static_cast<const char*>(sign) - text);
        std::string_view before = message.substr(at - 4, 4);
        if (before == "sent" && ends.sent == std::string_view::npos)
            ends.sent = at + 1;
        else if (before == "Toss" && ends.toss == std::string_view::npos)
            ends.toss = at + 1;
        if (ends.sent != std::string_view::npos && ends.toss != std::string_view::npos)
            break;
    }
    return ends;
}

// Nothing after the key: the number is read as 0.
std::uint32_t numberAt(std::string_view message, std::size_t at)
{
    return at == std::string_view::npos ? 0u : readNumber(message.substr(at));
}

} // namespace

void scanTosserLines(LogReader& log, const DateKey& key, TosserTotals& totals)
{
    LineSieve endLines; // what an End line shows
    endLines.tag = {'S', 'Q', 'S', 'H'};
    endLines.messageStarts['E'] = true;
    while (true) {
        std::span<const std::string_view> lines = readLinesOfDay(log, key, &endLines);
        if (lines.empty())
            break;
        for (std::string_view line : lines) {
            // The tag and "End" at their fixed columns before the line is cut.
            if (line.size() < 26 || line.compare(18, 4, "SQSH") != 0 || line.compare(23, 3, "End") != 0)
                continue;
            LogLine cut = cutLogLine(line);
            KeyEnds ends = findKeys(cut.message);
            totals.outMessages += numberAt(cut.message, ends.sent);
            totals.inMessages += numberAt(cut.message, ends.toss);
        }
    }
}

void scanTosserLog(Output& out, const DateKey& key, TosserTotals& totals)
{
    LogHandle file;
    if (!openLog("SQUISH.LOG", file)) {
        writeText(out, "Konnte Squish.LOG nicht finden :-( \n");
        return;
    }
    LogReader log;
    startLogReader(log, logHandleSource(file));
    scanTosserLines(log, key, totals);
    closeLog(file);
}

} // namespace kestrow
