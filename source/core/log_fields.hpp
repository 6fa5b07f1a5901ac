#pragma once

#include "kestrow.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace kestrow {

// The columns all three logs share, counted from 0 at a line's first character.
struct LogColumns {
    static constexpr std::size_t status = 0;
    static constexpr std::size_t date = 2;
    static constexpr std::size_t dateWidth = 6;
    static constexpr std::size_t time = 9;
    static constexpr std::size_t timeWidth = 8;
    static constexpr std::size_t tag = 18;
    static constexpr std::size_t tagWidth = 4;
    static constexpr std::size_t message = 23;
};

// A line longer than this is read in pieces of this many characters, each a line of its own.
constexpr std::size_t longestPiece = 254;

// The bytes at `at` as one word, to compare columns a word at a time.
template<typename Word>
Word wordAt(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The first `count` characters of the text at `at`, its carriage returns left out, into `into`.
// The bytes must run on to a character that is no carriage return, as zeros after a block do.
inline void copyPastCarriageReturns(const char* at, char* into, std::size_t count)
{
    for (std::size_t column = 0; column < count; ++at)
        if (*at != '\r')
            into[column++] = *at;
}

// What a line must show to be worth a scan's look: the day's key in its date columns and the
// log's tag, both in full, and a message that starts with one of the characters the scan's
// keywords start with.
struct LineRule {
    DateKey day;
    std::array<char, LogColumns::tagWidth> tag{};
    std::array<bool, 256> messageStarts{};
};

LineRule ruleFor(const DateKey& day, std::string_view tag, std::string_view messageStarts);

// A piece that shows the rule is at least this long.
constexpr std::size_t shortestRuledLine = LogColumns::message + 1;

bool showsRule(std::string_view line, const LineRule& rule);

} // namespace kestrow
