#pragma once

#include "log_fields.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow {

// Where the bytes of a block that the reading cares about stand: one bit per byte, bit i of
// word w for byte 64 w + i.
struct LineMarks {
    std::uint64_t* lineFeeds = nullptr;
    std::uint64_t* carriageReturns = nullptr;
    // The line starts a reading must visit; any other line is one piece, and its day digits
    // are not the day's. Line starts (bytes after a line feed) whose day digits (the date's first
    // two columns) are the day's; those with a stray carriage return (one not followed by a
    // line feed) among their first four bytes whose day digits, read past it, are the day's;
    // and the start (the block's first byte, or one after a line feed) of a line whose line feed
    // stands more than a piece's length after it, or that runs on to the block's end through
    // three whole words (a line that long always runs through three). Where it is null, only
    // the line ends are marked (for a block walked line by line), and no word counts as one
    // with lines of the day.
    std::uint64_t* lineStartsToVisit = nullptr;
};

// What the reading needs to know of a block as a whole.
struct BlockSummary {
    std::size_t textEnd = 0;             // the block's size, or where its first Ctrl-Z stands
    bool strayCarriageReturn = false;    // one not followed by a line feed
    std::size_t wordsWithLinesOfDay = 0; // words holding a line start with the day digits
    bool lineFeed = false;               // whether one stands anywhere
};

// One pass over a block, as wide as the processor allows, or the plain loop every other way is
// held against. `swar` takes eight bytes at a time in a 64-bit word (SIMD within a register),
// for processors with no vector way here.
enum class MarkingWay { plain, sse2, avx2, neon, swar };

// Marks bytes [0, size) of `data`. The byte before `data` and 128 bytes past `size` must be
// readable, the latter zero. Bits past `size` may be set, and the words of marks past the
// block's last are not touched.
BlockSummary markBlock(MarkingWay way, const char* data, std::size_t size, std::array<char, 2> dayDigits,
                       LineMarks marks);

// The ways compiled into this build, from the plain loop to the widest; a processor may lack
// some of them, and the fastest it has is the widest it runs.
std::span<const MarkingWay> compiledMarkingWays();
bool canMarkWith(MarkingWay way);
MarkingWay fastestMarking();

} // namespace kestrow
