#include "log_fields.hpp"

#include <cstring>

namespace kestrow {

LogLine cutLogLine(std::string_view line)
{
    auto field = [line](std::size_t first, std::size_t width) {
        return first < line.size() ? line.substr(first, width) : std::string_view();
    };
    return {field(0, 1), field(2, 6), field(9, 8), field(18, 4), field(23, std::string_view::npos)};
}

bool isLineOfDay(std::string_view line, const DateKey& key)
{
    return line.size() >= shortestCutLine && std::memcmp(line.data() + 2, key.text.data(), key.text.size()) == 0;
}

} // namespace kestrow
