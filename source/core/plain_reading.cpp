#include "plain_reading.hpp"

#include "log_fields.hpp"

namespace kestrow {

namespace {

constexpr char endOfFile = 26; // Ctrl-Z

} // namespace

std::optional<std::string> readLogLine(PlainLog& log)
{
    std::string line;
    while (log.at < log.bytes.size() && line.size() < longestPiece) {
        const char c = log.bytes[log.at];
        if (c == endOfFile)
            break;
        ++log.at;
        if (c == '\r')
            continue;
        line += c;
        if (c == '\n')
            break;
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

} // namespace kestrow
