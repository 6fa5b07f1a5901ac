// Finding a piece in the marks: where it ends (its line feed, or its 254th character that is
// no carriage return), whether its date columns show the day, and its text with the carriage
// returns taken out.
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

struct Piece {
    std::size_t rawEnd = 0; // one past its last byte in the block
    std::size_t length = 0; // its characters: its bytes less its carriage returns
    bool complete = false;  // it ends with its line feed, or is a whole piece long
    bool endsLine = false;  // its last character is a line feed
};

// Whether bytes [start, start + longestPiece) lie in the text and hold neither a line feed
// nor a carriage return: then they are a piece of their own, as in a line far longer.
bool isWholePlainPiece(const ReadingState& state, std::size_t start)
{
    if (start + longestPiece > state.end)
        return false;
    const std::size_t first = start / 64, last = (start + longestPiece - 1) / 64; // first < last
    std::uint64_t marked = (state.lineFeeds[first] | state.carriageReturns[first]) & bitsFrom(start);
    if (marked != 0)
        return false;
    for (std::size_t word = first + 1; word < last; ++word)
        marked |= state.lineFeeds[word] | state.carriageReturns[word];
    const std::uint64_t throughLastByte = ~std::uint64_t{0} >> (63 - (start + longestPiece - 1) % 64);
    marked |= (state.lineFeeds[last] | state.carriageReturns[last]) & throughLastByte;
    return marked == 0;
}

// The piece that starts at `start`: up to its first line feed or its 254th character. The
// marks past the text are clear, so the count runs on through them as through characters, a
// word at a time without a look at where the text ends; a piece found to end past it is the
// text's last, not complete.
Piece findPiece(const ReadingState& state, std::size_t start)
{
    if (isWholePlainPiece(state, start))
        return {start + longestPiece, longestPiece, true, false};
    Piece piece;
    std::uint64_t inPiece = bitsFrom(start);
    for (std::size_t word = start / 64;; ++word, inPiece = ~std::uint64_t{0}) {
        const std::uint64_t lineFeeds = state.lineFeeds[word] & inPiece;
        // Up to the first line feed (all of it where there is none), its carriage returns left out.
        const std::uint64_t characters = inPiece & (lineFeeds ^ (lineFeeds - 1)) & ~state.carriageReturns[word];
        const std::size_t count = popcount(characters);
        if (piece.length + count >= longestPiece) {
            const unsigned last = nthSetBit(characters, static_cast<unsigned>(longestPiece - piece.length));
            piece = {word * 64 + last + 1, longestPiece, true, ((lineFeeds >> last) & 1) != 0};
            break;
        }
        piece.length += count;
        if (lineFeeds != 0) {
            piece = {word * 64 + static_cast<std::size_t>(std::countr_zero(lineFeeds)) + 1, piece.length, true, true};
            break;
        }
    }
    if (piece.rawEnd <= state.end)
        return piece;
    // Every byte past the text was counted as a character.
    return {state.end, piece.length - (piece.rawEnd - state.end), false, false};
}

// The piece's date columns compared with the day, read past the carriage returns among them.
bool showsDay(const ReadingState& state, std::size_t start)
{
    constexpr std::size_t dateEnd = LogColumns::date + LogColumns::dateWidth;
    const std::size_t word = start / 64, bit = start % 64;
    std::uint64_t carriageReturns = state.carriageReturns[word] >> bit;
    if (bit != 0)
        carriageReturns |= state.carriageReturns[word + 1] << (64 - bit);
    carriageReturns &= (std::uint64_t{1} << (dateEnd + 1)) - 1; // among the first 9 bytes
    const char* at = state.block + start;
    char text[8];
    if (carriageReturns == 0) {
        std::memcpy(text, at, sizeof text);
    } else if ((carriageReturns & (carriageReturns - 1)) == 0) {
        // One carriage return: the bytes after it move up by one.
        const auto before = static_cast<std::size_t>(std::countr_zero(carriageReturns));
        std::memcpy(text, at, sizeof text);
        std::memcpy(text + before, at + before + 1, sizeof text - before);
    } else {
        copyPastCarriageReturns(at, text, dateEnd);
    }
    return std::memcmp(text + LogColumns::date, state.rule.day.text.data(), LogColumns::dateWidth) == 0;
}

// The piece's text, its carriage returns taken out where it lies.
std::string_view textOf(ReadingState& state, std::size_t start, const Piece& piece)
{
    char* const first = state.block + start;
    char* const last = state.block + piece.rawEnd;
    const std::size_t bytes = piece.rawEnd - start;
    if (bytes == piece.length)
        return {first, bytes};
    if (bytes == piece.length + 1 && last[-1] == '\n' && last[-2] == '\r') {
        last[-2] = '\n';
        return {first, piece.length};
    }
    std::remove(first, last, '\r');
    return {first, piece.length};
}

// Hands on the piece that starts at `start` (a line start, or where the last piece of a longer
// line ended) when it shows the rule; puts where the next piece starts into `next` and whether
// this one ends its line into `endsLine`. False, and nothing taken, when the piece runs on into
// bytes not read yet.
bool takePiece(ReadingState& state, std::size_t start, std::size_t& next, bool& endsLine)
{
    const Piece piece = findPiece(state, start);
    if (!piece.complete && !state.sourceEnded)
        return false;
    endsLine = piece.endsLine;
    if (piece.length >= shortestRuledLine && showsDay(state, start)) {
        std::string_view text = textOf(state, start, piece);
        if (showsRule(text, state.rule))
            state.batch[state.batchCount++] = text;
    }
    next = piece.rawEnd;
    return true;
}

} // namespace
} // namespace kestrow
