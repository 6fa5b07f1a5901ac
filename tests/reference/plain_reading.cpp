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

LogLine cutLogLine(std::string_view line)
{
    auto field = [line](std::size_t first, std::size_t width) {
        return first < line.size() ? line.substr(first, width) : std::string_view();
    };
    using C = LogColumns;
    return {field(C::status, 1), field(C::date, C::dateWidth), field(C::time, C::timeWidth),
            field(C::tag, C::tagWidth), field(C::message, std::string_view::npos)};
}

} // namespace kestrow
