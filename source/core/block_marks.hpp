#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrow {

// Where the bytes of a block that the reading cares about stand: one bit per byte, bit i of
// word w for byte 64 w + i.
struct BlockMarks {
    std::uint64_t* lineFeeds = nullptr;
    std::uint64_t* carriageReturns = nullptr;
    std::uint64_t* strayCarriageReturns = nullptr; // not followed by a line feed
};

// The ways to mark a block: one vector pass, as wide as the processor allows, or the plain
// loop every other way is held against.
enum class BlockMarking { plain, sse2, avx2, avx512 };

// Marks bytes [0, size) of `data`, which must be readable up to 64 bytes past `size` + 1.
// Bits past `size` may be set. Returns `size`, or the position of the first Ctrl-Z in it
// (the end of the log's text), in which case the words from there on hold nothing useful.
std::size_t markBlock(const char* data, std::size_t size, BlockMarks marks);
std::size_t markBlockWith(BlockMarking way, const char* data, std::size_t size, BlockMarks marks);

// Whether this processor can mark a block that way.
bool canMarkBlockWith(BlockMarking way);
// The way markBlock takes; tests and the fuzzer switch it to reach every way.
BlockMarking currentBlockMarking();
bool chooseBlockMarking(BlockMarking way); // false, and nothing changed, when the processor cannot

} // namespace kestrow
