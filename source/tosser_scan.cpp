#include "tosser_scan.hpp"

namespace kestrow {

namespace {

// Nothing after the key: the number is read as 0.
std::uint32_t numberAfter(std::string_view message, std::string_view key)
{
    std::size_t at = message.find(key);
    return at == std::string_view::npos ? 0u : readNumber(message.substr(at + key.size()));
}

} // namespace

void scanTosserLines(LogFile& log, const DateKey& key, TosserTotals& totals)
{
    while (std::optional<std::string_view> line = readLineOfDay(log, key)) {
        LogLine cut = cutLogLine(*line);
        if (cut.tag != "SQSH" || !cut.message.starts_with("End"))
            continue;
        totals.outMessages += numberAfter(cut.message, "sent=");
        totals.inMessages += numberAfter(cut.message, "Toss=");
    }
}

void scanTosserLog(Output& out, int directoryFd, const DateKey& key, TosserTotals& totals)
{
    LogFile log;
    if (!openLogFile(log, directoryFd, "SQUISH.LOG")) {
        writeText(out, "Konnte Squish.LOG nicht finden :-( \n");
        return;
    }
    scanTosserLines(log, key, totals);
    closeLogFile(log);
}

} // namespace kestrow
