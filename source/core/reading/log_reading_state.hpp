#pragma once

// The inside of a LogReading, shared by its files: the finding of pieces
// (log_reading_pieces.hpp), the walk over every line (log_reading_every_line.hpp), the walk over
// marked line starts and the choice among the walks (log_reading_block_walk.hpp) and the block
// reading (log_reading.cpp).

#include "log_fields.hpp"
#include "reading/byte_source.hpp"
#include "reading/line_marks.hpp"
#include "reading/log_reading.hpp"
#include "system.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrow {

// How a block is walked, chosen in one place when it is marked (markAndChooseWalk, log_reading.cpp).
enum class BlockWalk {
    // From one marked line start to the next: few of the lines are the day's.
    markedStarts,
    // Every line in turn, from a list of the line feeds: many lines are the day's and no stray
    // carriage return stands in the block, so every line not longer than a piece is one piece,
    // its end its line feed. No line starts are marked.
    everyLine,
    // One piece after another: the block holds no line feed. No line starts are marked.
    pieceAfterPiece,
};

// One block of the log at a time, its marks, and the lines of it handed on by the last call.
struct ReadingState {
    LogHandle file;     // when the reading opened a log itself
    ByteSource source;  // where the bytes come from: the log, or memory in tests
    LineRule rule;
    MarkingWay marking = MarkingWay::plain;
    std::size_t blockSize = 0;
    std::vector<char> storage; // room for the unread bytes of the last block, the block, zeros after it
    char* readTarget = nullptr; // where each read puts the block's new bytes, 64-byte aligned
    char* block = nullptr;      // the unread bytes of the last block, then the new ones: the marks' byte 0
    std::size_t begin = 0;      // where the next piece starts
    std::size_t end = 0;        // one past the log's text in the block
    bool needsBlock = true;     // everything from begin on waits for the next block
    bool sourceEnded = false;
    BlockWalk walk = BlockWalk::markedStarts;
    // Of the lines of this block walked by the every-line walk, those with the day's key: whether
    // the next block is likely walked so too.
    std::size_t linesShowingDay = 0;

    std::vector<std::uint64_t> lineFeeds, carriageReturns, lineStartsToVisit;
    std::vector<std::uint32_t> listedLineFeeds;
    std::vector<std::string_view> batch; // batchCount of them handed on, and room for one more
    std::size_t batchCount = 0;
};

constexpr std::size_t logBlockSize = 128 * 1024;
// Lines handed on per call: enough that a call costs little per line, few enough to stay in cache.
constexpr std::size_t batchCapacity = 1024;
// Words whose line feeds the every-line walk lists at a time.
constexpr std::size_t listedWords = 32;

// Reads the bytes `source` gives, which it reads no more once it gave 0, with a marking way
// and a block size of the caller's choosing (tests, the fuzz target, the microbenchmark);
// openLogReading takes the fastest way and logBlockSize.
void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize);

} // namespace kestrow
