#pragma once

#include "kestrow.hpp"
#include "log_reader.hpp"

#include <cstddef>
#include <cstdint>

namespace kestrow {

// Pieces handed on per call: enough that a call costs little per piece, few enough to stay in cache.
constexpr std::size_t batchCapacity = 1024;
// Words of marks listed at a time.
constexpr std::size_t listedWords = 64;

// The date columns 2 to 7 of a piece, compared as one word; a mask of 0 lets every piece pass.
struct DayFilter {
    std::uint64_t columns = 0;
    std::uint64_t mask = 0;
    // The sieve's tag compared as one word (a mask of 0 lets every tag pass), its table of
    // first characters (every one passes when there is no sieve).
    std::uint32_t tag = 0;
    std::uint32_t tagMask = 0;
    const bool* messageStarts = nullptr;
};

DayFilter filterOf(const DateKey* day, const LineSieve* sieve);

// Hands on the pieces of the marked block from log.begin, after the log.batchCount already
// in the batch, by the walk log.everyLine asks for: every piece when `everyPiece`, otherwise
// those `filter` passes.
template<bool everyPiece>
void walkMarkedBlock(LogReader& log, DayFilter filter);

} // namespace kestrow
