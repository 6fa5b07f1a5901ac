#pragma once

#include "kestrow.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow {

// An open log: a file descriptor, or bytes in memory (tests and the fuzzer),
// read in large blocks and handed on as lines in text mode.
struct LogFile {
    int fd = -1;
    std::string_view memory;
    std::size_t memoryChunk = 0; // bytes per refill from memory, 0 for as many as fit
    std::vector<char> buffer;
    std::size_t begin = 0; // first unread byte
    std::size_t end = 0;   // one past the last byte read in
    bool sourceEnded = false;
    std::uint64_t fileBytesLeft = 0; // of the size the file had when opened: a growing log still ends
    std::string piece; // lines that need their carriage returns taken out, or are cut into pieces
};

// A line of this many characters, its line feed counted, is cut; shorter ones are skipped.
constexpr std::size_t shortestCutLine = 11;
// The longest piece of a line handed on at once.
constexpr std::size_t longestPiece = 254;

// The exact name when it exists, otherwise the first name in byte order that equals it
// ignoring ASCII case, otherwise the name as given.
std::string resolveLogName(int directoryFd, std::string_view name);

// Opens only a readable regular file (a link to one is followed) and never blocks on a FIFO.
// It is read up to the size it had when opened, so a log that keeps growing still ends.
bool openLogFile(LogFile& log, int directoryFd, std::string_view name);
// Tests and the fuzzer may shrink the buffer (to no less than smallestLogBuffer) to reach
// its edges with little data.
constexpr std::size_t smallestLogBuffer = 2 * (longestPiece + 2);
void openLogMemory(LogFile& log, std::string_view bytes, std::size_t chunk = 0, std::size_t bufferSize = 0);
void closeLogFile(LogFile& log);

// The next line with its line feed, or the next 254-character piece of a longer line.
// Carriage returns are dropped and Ctrl-Z ends the file. The view lives until the next call.
std::optional<std::string_view> readLogLine(LogFile& log);

// The next line or piece that isLineOfDay takes, passing over the others in whole blocks.
std::optional<std::string_view> readLineOfDay(LogFile& log, const DateKey& key);

LogLine cutLogLine(std::string_view line);

// The cheap test that rejects most lines before they are cut.
bool isLineOfDay(std::string_view line, const DateKey& key);

// Two of the date key's columns, enough to pass over nearly every line of another day.
struct DayColumns {
    char dayDigit;    // column 3
    char monthLetter; // column 7
};

// What one 64-byte chunk of a block holds, read from its byte -1 to its byte 70.
struct ChunkFacts {
    // A line starts in it with both day columns, or a carriage return not followed by a line feed.
    bool suspect = false;
    // A line feed among bytes -1 to 62: a line starts in it.
    bool lineFeed = false;
};

// The vector scan where the machine has one; the plain loop it is held against.
ChunkFacts examineChunk(const char* chunk, DayColumns columns);
ChunkFacts examineChunkPlainly(const char* chunk, DayColumns columns);

// Skips white space, takes one sign, then decimal digits; wraps in 32 bits.
std::uint32_t readNumber(std::string_view text);

} // namespace kestrow
