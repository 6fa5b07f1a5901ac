#pragma once

// The reference reading: a log's lines read and cut as plainly as they can be, which the tests,
// the fuzz target and the microbenchmark hold the program's reading and scans against. The
// program itself never cuts a whole line: its scans look only at the columns they need.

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

// A line of this many characters, its line feed counted, is cut; shorter ones are skipped. (The
// program's scans need longer lines anyway: no keyword fits in a line this short.)
constexpr std::size_t shortestCutLine = 11;

// One log line (or one 254-character piece of a longer one) cut at fixed columns.
struct LogLine {
    std::string_view status;
    std::string_view date;
    std::string_view time;
    std::string_view tag;
    std::string_view message;
};

// The fields as the columns of the logs place them; a field past the line's end is empty, and
// the last field the line reaches ends with it.
LogLine cutLogLine(std::string_view line);

} // namespace kestrow
