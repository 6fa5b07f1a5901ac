#include "tosser_scan.hpp"

#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "number_reading.hpp"

namespace kestrow {

namespace {

// Nothing after the key: the number is read as 0.
std::uint32_t numberAfter(std::string_view message, std::string_view key)
{
    std::size_t at = message.find(key);
    return at == std::string_view::npos ? 0u : readNumber(message.substr(at + key.size()));
}

} // namespace

void scanTosserLines(LogReader& log, const DateKey& key, TosserTotals& totals)
{
    while (std::optional<std::string_view> line = readLineOfDay(log, key)) {
        LogLine cut = cutLogLine(*line);
        if (cut.tag != "SQSH" || !cut.message.starts_with("End"))
            continue;
        totals.outMessages += numberAfter(cut.message, "sent=");
        totals.inMessages += numberAfter(cut.message, "Toss=");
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
