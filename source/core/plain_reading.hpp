#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kestrow {

// A log's bytes read in text mode one byte at a time, the reading rules as they stand: the
// reference every faster reading is held against.
struct PlainLog {
    std::string_view bytes;
    std::size_t at = 0;
};

// The next line with its line feed, or the next piece of a longer line; nothing at the end.
std::optional<std::string> readLogLine(PlainLog& log);

} // namespace kestrow
