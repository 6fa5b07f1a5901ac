#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrow {

// Where the bytes of a block that the reading cares about stand: one bit per byte, bit i of
// word w for byte 64 w + i.
struct BlockMarks {
    std::uint64_t* lineFeeds = nullptr;
    std::uint64_t* carriageReturns = nullptr;
    std::uint64_t* strayCarriageReturns = nullptr; // not followed by a line feed
    // The line starts worth a look (see PieceColumns), the block's first byte among the starts;
    // none are marked where it is null.
    std::uint64_t* lookAt = nullptr;
    // Room the marking uses along with the look-at marks, as many words.
    std::uint64_t* startsShowingBytes = nullptr;
};

// What the start of a line must show, as it stands in the block, to be worth a look: some
// bytes at fixed columns, and at one column one of a set of characters. A line whose line
// feed stands `longLine` bytes or more after its start, or that runs on that far to the
// block's end, is worth a look whatever it shows; `longLine` is 191 or more.
struct PieceColumns {
    struct Byte {
        std::uint8_t column = 0;
        char value = 0;
        bool operator==(const Byte&) const = default;
    };
    static constexpr std::size_t mostBytes = 2;
    static constexpr std::size_t lastColumn = 31;
    std::array<Byte, mostBytes> bytes{};
    std::size_t byteCount = 0;
    bool anyCharacter = true; // no set of characters is asked for
    std::uint8_t setColumn = 0;
    std::array<bool, 256> set{};
    std::size_t longLine = ~std::size_t{0};
    // Unused bytes and set entries stay as built: zero.
    bool operator==(const PieceColumns&) const = default;
};

// The ways to mark a block: one vector pass, as wide as the processor allows, or the plain
// loop every other way is held against.
enum class BlockMarking { plain, sse2, avx2, avx512 };

// Marks bytes [0, size) of `data`, which must be readable up to 64 + PieceColumns::lastColumn
// + 1 bytes past `size`. Bits past `size` may be set. Returns `size`, or the position of the
// first Ctrl-Z in it (the end of the log's text), in which case the words from there on hold
// nothing useful.
//
// The plain loop marks exactly the line starts worth a look; the others may mark more (the
// SSE2 way leaves out the set of characters), never fewer.
std::size_t markBlock(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns);
std::size_t markBlockWith(BlockMarking way, const char* data, std::size_t size, BlockMarks marks,
                          const PieceColumns& columns);

// Whether this processor can mark a block that way.
bool canMarkBlockWith(BlockMarking way);
// The way markBlock takes; tests and the fuzzer switch it to reach every way.
BlockMarking currentBlockMarking();
bool chooseBlockMarking(BlockMarking way); // false, and nothing changed, when the processor cannot

} // namespace kestrow
