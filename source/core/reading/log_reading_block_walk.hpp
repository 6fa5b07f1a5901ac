// The walk of a block, in the one of three ways that state.walk names (chosen when the block is
// marked, in log_reading.cpp): from one marked line start to the next (the sparse walk: any
// line start not marked is a line that is one piece and whose day digits are not the day's),
// every line in turn (log_reading_every_line.hpp), or piece after piece in a block without a
// line feed. In each, a piece that does not end its line is followed by the next piece.
#pragma once
// Included by log_reading.cpp alone: the reading is one translation unit, so that the
// compiler inlines the walks into it.
#include "reading/log_reading_every_line.hpp"
#include "reading/log_reading_pieces.hpp"
#include "reading/log_reading_state.hpp"
#include "reading/mark_words.hpp"

#include <bit>

namespace kestrow {

namespace {

constexpr std::size_t noLineStart = ~std::size_t{0};

std::size_t nextLineStartToVisit(const ReadingState& state, std::size_t at)
{
    const std::size_t words = (state.end + 63) / 64;
    std::size_t word = at / 64;
    if (word >= words)
        return noLineStart;
    std::uint64_t starts = state.lineStartsToVisit[word] & bitsFrom(at);
    while (starts == 0) {
        if (++word >= words)
            return noLineStart;
        starts = state.lineStartsToVisit[word];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(starts));
}

// The start of the last line that begins at `at` or after it, else `at`.
std::size_t lastLineStart(const ReadingState& state, std::size_t at)
{
    for (std::size_t word = (state.end + 63) / 64; word-- > at / 64;) {
        std::uint64_t lineFeeds = state.lineFeeds[word];
        if (word == at / 64)
            lineFeeds &= bitsFrom(at);
        if (lineFeeds != 0)
            return word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(lineFeeds));
    }
    return at;
}

// Hands on the block's pieces that show the rule, from state.begin, until the batch is full or
// the rest waits for the next block, as state.walk says.
void walkBlock(ReadingState& state)
{
    std::size_t at = state.begin;
    bool mustTakeAt = true; // the walk's first piece, and the rest of a line after a piece of it
    while (state.batchCount < batchCapacity) {
        std::size_t start = at;
        if (!mustTakeAt && state.walk == BlockWalk::everyLine) {
            start = takeEveryLine(state, at);
        } else if (!mustTakeAt) {
            start = nextLineStartToVisit(state, at);
            if (start == noLineStart) {
                state.begin = state.sourceEnded ? state.end : lastLineStart(state, at);
                state.needsBlock = true;
                return;
            }
        }
        if (start >= state.end) {
            state.begin = state.end;
            state.needsBlock = true;
            return;
        }
        if (state.batchCount == batchCapacity) {
            at = start;
            break;
        }
        bool endsLine = false;
        if (!takePiece(state, start, at, endsLine)) {
            state.begin = start;
            state.needsBlock = true;
            return;
        }
        mustTakeAt = !endsLine;
    }
    state.begin = at;
}

} // namespace
} // namespace kestrow
