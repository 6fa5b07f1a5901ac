/*
 * Both calls pass the key's address, never null, so the log reader always filters by the day.
 */
#include "lines_of_day.hpp"

namespace kestrow {

std::span<const std::string_view> readLinesOfDay(LogReader& log, const DateKey& key, const LineSieve* sieve)
{
    return readPieces(log, &key, sieve);
}

std::optional<std::string_view> readLineOfDay(LogReader& log, const DateKey& key)
{
    return readPiece(log, &key);
}

} // namespace kestrow
