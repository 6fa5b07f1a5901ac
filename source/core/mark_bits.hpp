#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// Words of bit marks over a block's bytes, as markBlock makes them. Inline, and in a header:
// the walks over a block call these on every word they look at.
namespace kestrow {

// The walk over a block is built twice: with the processor's bit counting instruction where
// the wide markings run, and plainly, where counting bits is left to these few operations.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t countBits(std::uint64_t bits)
{
    if constexpr (bitInstructions)
        return static_cast<std::size_t>(std::popcount(bits));
    bits = bits - ((bits >> 1) & 0x5555555555555555u);
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<std::size_t>((bits * 0x0101010101010101u) >> 56);
}

// For each byte, the positions of its set bits in order.
inline constexpr std::array<std::uint8_t, 256 * 8> nthBitOfByte = [] {
    std::array<std::uint8_t, 256 * 8> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0, nth = 0; bit < 8; ++bit)
            if ((byte >> bit & 1) != 0)
                table[byte * 8 + nth++] = static_cast<std::uint8_t>(bit);
    return table;
}();

// The position of the `nth` set bit (from 1), which is there. Without a jump, which would
// mostly be guessed wrong: the running counts of set bits, byte by byte side by side in one
// word, tell the byte that holds it, a table the bit in that byte.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t nthBit(std::uint64_t bits, std::size_t nth)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t counts = bits - ((bits >> 1) & 0x5555555555555555u);
    counts = (counts & 0x3333333333333333u) + ((counts >> 2) & 0x3333333333333333u);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    const std::uint64_t running = counts * ones; // byte i: the set bits of bytes 0 to i, at most 64
    const std::uint64_t before = nth - 1;
    // The high bit of each byte whose running count is at most `before`: no byte borrows.
    const std::uint64_t passed = ((before * ones | highs) - running) & highs;
    const auto byte = static_cast<unsigned>(((passed >> 7) * ones) >> 56);
    const std::uint64_t countBefore = ((running << 8) >> (8 * byte)) & 0xFF;
    return 8 * byte + nthBitOfByte[static_cast<std::size_t>(((bits >> (8 * byte)) & 0xFF) * 8 + (before - countBefore))];
}

// Words of marks, bit i of word w for byte 64 w + i.
inline std::uint64_t bitsFrom(std::size_t position) { return ~std::uint64_t{0} << (position % 64); }

// The line starts in word `word`: the bytes after a line feed, and the block's first byte.
inline std::uint64_t lineStartsIn(const std::uint64_t* lineFeeds, std::size_t word)
{
    return lineFeeds[word] << 1 | (word > 0 ? lineFeeds[word - 1] >> 63 : 1);
}

// The first marked byte at or after `from`, or `limit` when there is none before it.
inline std::size_t nextMarked(const std::uint64_t* words, std::size_t from, std::size_t limit)
{
    if (from >= limit)
        return limit;
    std::size_t word = from / 64;
    std::uint64_t bits = words[word] & bitsFrom(from);
    while (bits == 0) {
        if (++word * 64 >= limit)
            return limit;
        bits = words[word];
    }
    return std::min(limit, word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

// The last marked byte in [from, to), or `to` when there is none.
inline std::size_t lastMarked(const std::uint64_t* words, std::size_t from, std::size_t to)
{
    if (from >= to)
        return to;
    const std::size_t firstWord = from / 64;
    std::size_t word = (to - 1) / 64;
    std::uint64_t bits = words[word] & (~std::uint64_t{0} >> (63 - (to - 1) % 64));
    for (;;) {
        if (word == firstWord)
            bits &= bitsFrom(from);
        if (bits != 0)
            return word * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits));
        if (word == firstWord)
            return to;
        bits = words[--word];
    }
}

// The bits of [from, to) that lie in the word of `from`.
inline std::uint64_t rangeInWord(std::size_t from, std::size_t to)
{
    std::size_t count = std::min<std::size_t>(64 - from % 64, to - from);
    std::uint64_t low = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    return low << (from % 64);
}

// Marked bytes in [from, to).
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t countMarked(const std::uint64_t* words, std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    while (from < to) {
        std::uint64_t range = rangeInWord(from, to);
        count += countBits<bitInstructions>(words[from / 64] & range);
        from = (from / 64 + 1) * 64;
    }
    return count;
}

// Just past the `nth` unmarked byte at or after `from`, or 0 when [from, to) holds fewer.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t pastNthUnmarked(const std::uint64_t* words, std::size_t from, std::size_t to,
                                                         std::size_t nth)
{
    if (from >= to)
        return 0;
    const std::size_t lastWord = (to - 1) / 64;
    std::size_t word = from / 64;
    std::uint64_t unmarked = ~words[word] & bitsFrom(from);
    for (;;) {
        if (word == lastWord)
            unmarked &= ~std::uint64_t{0} >> (63 - (to - 1) % 64);
        std::size_t count = countBits<bitInstructions>(unmarked);
        if (count >= nth)
            return word * 64 + nthBit<bitInstructions>(unmarked, nth) + 1;
        if (word == lastWord)
            return 0;
        nth -= count;
        unmarked = ~words[++word];
    }
}

// The positions of the marked bytes in `words` [first, last), bits below `from` left out,
// into `into` (which has room for 2 more than the marks). Written a few at a time whether
// they are there or not, so that how many a word holds is rarely a jump to guess.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t listMarked(const std::uint64_t* words, std::size_t first, std::size_t last,
                                                    std::size_t from, std::uint32_t* into)
{
    std::size_t count = 0;
    // The bits below `from` are cleared once: `from` lies in the first word or before it.
    std::uint64_t firstMask = first == from / 64 ? bitsFrom(from) : ~std::uint64_t{0};
    for (std::size_t word = first; word < last; ++word) {
        std::uint64_t bits = words[word] & firstMask;
        firstMask = ~std::uint64_t{0};
        const auto base = static_cast<std::uint32_t>(word * 64);
        const std::size_t inWord = countBits<bitInstructions>(bits);
        // The top bit keeps the count of trailing zeros from having to ask for an empty word.
        // Lines are mostly longer than 32 characters: two marks a word are written blindly.
        for (std::size_t i = 0; i < 2; ++i) {
            into[count + i] = base + static_cast<std::uint32_t>(std::countr_zero(bits | std::uint64_t{1} << 63));
            bits &= bits - 1;
        }
        for (std::size_t i = 2; i < inWord; ++i) {
            into[count + i] = base + static_cast<std::uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
        count += inWord;
    }
    return count;
}

} // namespace kestrow
