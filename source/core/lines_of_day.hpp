#pragma once

#include "kestrow.hpp"
#include "log_reader.hpp"

#include <optional>
#include <string_view>

namespace kestrow {

// The next line or piece that isLineOfDay takes, passing over the others in whole blocks.
std::optional<std::string_view> readLineOfDay(LogReader& log, const DateKey& key);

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

} // namespace kestrow
