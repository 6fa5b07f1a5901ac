// The walk over every line of a block that holds many lines of the day and no stray carriage
// return: the line feeds of 32 words listed at a time, each line decided branchless by a few
// compares; a line longer than a piece is left to the general walk.
#pragma once
// Included by log_reading.cpp alone: the reading is one translation unit, so that the
// compiler inlines the walks into it.
#include "reading/log_reading_state.hpp"
#include "reading/mark_words.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrow {

namespace {

// The positions of the line feeds from `from` on in the words before `lastWord`, in order,
// into `into`, which has room for 2 more; returns how many. Two are written whatever the word
// holds (most words hold one or two), so that the loop rarely ends where the processor did
// not guess.
std::size_t listLineFeeds(const ReadingState& state, std::size_t from, std::size_t lastWord, std::uint32_t* into)
{
    constexpr std::uint64_t topBit = std::uint64_t{1} << 63; // keeps the count of zeros defined
    std::size_t count = 0;
    std::uint64_t lineFeeds = state.lineFeeds[from / 64] & bitsFrom(from);
    for (std::size_t word = from / 64; word < lastWord; lineFeeds = state.lineFeeds[++word]) {
        const auto base = static_cast<std::uint32_t>(word * 64);
        into[count] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds | topBit));
        count += lineFeeds != 0 ? 1 : 0;
        lineFeeds &= lineFeeds - 1;
        into[count] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds | topBit));
        count += lineFeeds != 0 ? 1 : 0;
        lineFeeds &= lineFeeds - 1;
        for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1)
            into[count++] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds));
    }
    return count;
}

// Takes the lines from `at` (a line start) on, until the batch is full, a line longer than a
// piece comes, or no line feed is left. Returns where it stopped, a line start.
std::size_t takeEveryLine(ReadingState& state, std::size_t at)
{
    char dayColumns[8] = {};
    char dayMask[8] = {};
    std::memcpy(dayColumns + LogColumns::date, state.rule.day.text.data(), LogColumns::dateWidth);
    std::memset(dayMask + LogColumns::date, 0xFF, LogColumns::dateWidth);
    const auto day = wordAt<std::uint64_t>(dayColumns), dayBytes = wordAt<std::uint64_t>(dayMask);
    const auto tag = wordAt<std::uint32_t>(state.rule.tag.data());
    const bool* const messageStarts = state.rule.messageStarts.data();
    // Held apart from state: a store into the block could change state, as far as the compiler knows.
    char* const block = state.block;
    std::string_view* const batch = state.batch.data();
    std::size_t count = state.batchCount;
    std::size_t linesShowingDay = state.linesShowingDay;
    const std::uint32_t* const lineFeeds = state.listedLineFeeds.data();
    const std::size_t words = (state.end + 63) / 64;
    for (std::size_t from = at; from / 64 < words;) {
        const std::size_t lastWord = std::min(from / 64 + listedWords, words);
        const std::size_t listed = listLineFeeds(state, from, lastWord, state.listedLineFeeds.data());
        // Each line adds one view at most: as many as the batch has room for.
        const std::size_t taken = std::min(listed, batchCapacity - count);
        for (std::size_t i = 0; i < taken; ++i) {
            const std::size_t lineFeed = lineFeeds[i];
            const char* const start = block + at;
            const std::size_t carriageReturn = (lineFeed > at) & (block[lineFeed - 1] == '\r');
            const std::size_t length = lineFeed + 1 - at - carriageReturn;
            if (length > longestPiece) {
                state.batchCount = count;
                state.linesShowingDay = linesShowingDay;
                return at;
            }
            // Ands, not branches: whether a line shows the rule is no guess left to the processor.
            const std::size_t showsDay = ((wordAt<std::uint64_t>(start) ^ day) & dayBytes) == 0;
            linesShowingDay += showsDay;
            const std::size_t shows = std::size_t{length >= shortestRuledLine} & showsDay &
                                      std::size_t{wordAt<std::uint32_t>(start + LogColumns::tag) == tag} &
                                      std::size_t{messageStarts[static_cast<unsigned char>(start[LogColumns::message])]};
            block[lineFeed - carriageReturn] = '\n';
            batch[count] = {start, length};
            count += shows;
            at = lineFeed + 1;
        }
        if (taken < listed)
            break;
        from = lastWord * 64;
    }
    state.batchCount = count;
    state.linesShowingDay = linesShowingDay;
    return at;
}

} // namespace
} // namespace kestrow
