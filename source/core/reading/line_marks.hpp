#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrow {

// Where the line feeds and carriage returns of a block stand: one bit per byte, bit i of word
// w for byte 64 w + i.
struct LineMarks {
    std::uint64_t* lineFeeds = nullptr;
    std::uint64_t* carriageReturns = nullptr;
};

// One pass over a block, as wide as the processor allows, or the plain loop every other way is
// held against. `swar` takes eight bytes at a time in a 64-bit word (SIMD within a register),
// for processors with no vector way here.
enum class MarkingWay { plain, sse2, avx2, neon, swar };

struct LineWalk; // the walk over a block's lines (line_walk.hpp)

// Marks bytes [0, size) of `data`: the marks of every way, which the tests hold to the plain
// loop's and draw in their messages. The 64 bytes past `size` must be readable and zero.
void markBlock(MarkingWay way, const char* data, std::size_t size, LineMarks marks);

// Walks the lines of bytes [0, size) of walk.text as the marking finds their line feeds, and
// checks on the way whether the text is ordinary: no Ctrl-Z, no carriage return but before a
// line feed. Its lines are those walked if it is; if not (walk.unordinary), the walk may have
// stopped early. The 64 bytes past `size` must be readable and zero.
LineWalk walkBlock(MarkingWay way, std::size_t size, LineWalk walk);

// Copies bytes [0, size) of `data` without their stray carriage returns (those no line feed
// follows) into `into`, and returns how many it copied: text that is ordinary but for a
// Ctrl-Z. The 128 bytes past `size` must be readable and zero; up to 128 bytes past the copy's
// end are written over.
std::size_t copyWithoutStrayCarriageReturns(MarkingWay way, const char* data, std::size_t size, char* into);

// The ways compiled into this build, from the plain loop to the widest; a processor may lack
// some of them, and the fastest it has is the widest it runs.
std::span<const MarkingWay> compiledMarkingWays();
bool canMarkWith(MarkingWay way);
MarkingWay fastestMarking();

} // namespace kestrow
