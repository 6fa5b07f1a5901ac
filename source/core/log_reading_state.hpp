#pragma once

#include "byte_source.hpp"
#include "line_marks.hpp"
#include "log_fields.hpp"
#include "log_reading.hpp"
#include "system.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrow {

// The inside of a LogReading: one block of the log at a time, its marks, and the lines of it
// handed on by the last call.
struct ReadingState {
    LogHandle file;     // when the reading opened a log itself
    ByteSource source;  // where the bytes come from: the log, or memory in tests
    LineRule rule;
    MarkingWay marking = MarkingWay::plain;
    std::size_t blockSize = 0;
    std::vector<char> storage; // room for the unread bytes of the last block, the block, zeros after it
    char* place = nullptr;     // where each block is read to
    char* block = nullptr;     // the unread bytes of the last block, then the new ones: the marks' byte 0
    std::size_t begin = 0;     // where the next piece starts
    std::size_t end = 0;       // one past the log's text in the block
    bool needsBlock = true;    // everything from begin on waits for the next block
    bool sourceEnded = false;
    // Whether the block is walked line by line: no stray carriage return stands in it (so that
    // every line not longer than a piece is one piece, its end its line feed), and many of its
    // lines are the day's. Every line is then taken in turn, from a list of the line feeds.
    bool everyLine = false;
    // Of the lines walked line by line in this block, those with the day's key: whether the
    // next block is likely walked so too.
    std::size_t linesShowingDay = 0;
    bool lineFeedInBlock = true; // where the block holds none, the next is likely to hold none either

    std::vector<std::uint64_t> lineFeeds, carriageReturns, lineStartsToVisit;
    std::vector<std::uint32_t> listedLineFeeds;
    std::vector<std::string_view> batch; // batchCount of them handed on, and room for one more
    std::size_t batchCount = 0;
};

constexpr std::size_t logBlockSize = 128 * 1024;

// Reads the bytes `source` gives, which it reads no more once it gave 0, with a marking way
// and a block size of the caller's choosing (tests, the fuzz target, the microbenchmark);
// openLogReading takes the fastest way and logBlockSize.
void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize);

} // namespace kestrow
