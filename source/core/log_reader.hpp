#pragma once

#include "system.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// Where a log's bytes come from: the system's open log, or bytes in memory in tests.
// read gives up to `space` bytes, 0 at the end.
struct ByteSource {
    std::size_t (*read)(void* context, char* into, std::size_t space) = nullptr;
    void* context = nullptr;
};

ByteSource logHandleSource(LogHandle& log);

// A log read in large blocks and handed on as lines in text mode.
struct LogReader {
    ByteSource source;
    std::vector<char> buffer;
    std::size_t begin = 0; // first unread byte
    std::size_t end = 0;   // one past the last byte read in
    bool sourceEnded = false;
    std::string piece; // lines that need their carriage returns taken out, or are cut into pieces
};

// The longest piece of a line handed on at once.
constexpr std::size_t longestPiece = 254;
constexpr std::size_t logBlockSize = 128 * 1024;
// Tests and the fuzzer shrink the buffer, to no less than this, to reach its edges with little data.
constexpr std::size_t smallestLogBuffer = 2 * (longestPiece + 2);

void startLogReader(LogReader& log, ByteSource source, std::size_t bufferSize = logBlockSize);

// The next line with its line feed, or the next 254-character piece of a longer line.
// Carriage returns are dropped and Ctrl-Z ends the file. The view lives until the next call.
std::optional<std::string_view> readLogLine(LogReader& log);

} // namespace kestrow
