#include "lines_of_day.hpp"

namespace kestrow {

std::span<const std::string_view> readLinesOfDay(LogReader& log, const DateKey& key, const LineSieve* sieve)
{
    return readPieces(log, &key, sieve);
}

std::optional<std::string_view> readLineOfDay(LogReader& log, const DateKey& key)
{
    if (log.batchNext < log.batchCount)
        return log.batch[log.batchNext++];
    std::span<const std::string_view> lines = readPieces(log, &key);
    if (lines.empty())
        return std::nullopt;
    log.batchNext = 1;
    return lines.front();
}

} // namespace kestrow
