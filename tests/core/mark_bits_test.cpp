#include "mark_bits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kestrow {
namespace {

// Words of every density, and the edges: a lone bit at either end, and all bits.
std::vector<std::uint64_t> testWords()
{
    std::vector<std::uint64_t> words = {1, std::uint64_t{1} << 63, ~std::uint64_t{0}, 0x8000'0000'0000'0001u,
                                        0x00FF'0000'0000'FF00u};
    std::mt19937_64 random(9u);
    for (int round = 0; round < 2000; ++round) {
        std::uint64_t word = random();
        for (int thinning = round % 4; thinning > 0; --thinning)
            word &= random();
        words.push_back(word == 0 ? 1 : word);
    }
    return words;
}

TEST(MarkBits, TheNthSetBitIsFoundWithAndWithoutTheBitCountingInstruction)
{
    for (std::uint64_t word : testWords()) {
        std::size_t nth = 0;
        for (std::size_t bit = 0; bit < 64; ++bit) {
            if ((word >> bit & 1) == 0)
                continue;
            ++nth;
            ASSERT_EQ(nthBit<false>(word, nth), bit) << std::hex << word << std::dec << " nth " << nth;
            ASSERT_EQ(nthBit<true>(word, nth), bit) << std::hex << word << std::dec << " nth " << nth;
        }
    }
}

TEST(MarkBits, PastTheNthUnmarkedByteAcrossWords)
{
    std::mt19937 random(4u);
    const std::vector<std::uint64_t> pool = testWords();
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint64_t> words(5);
        for (std::uint64_t& word : words)
            word = random() % 3 == 0 ? 0 : pool[random() % pool.size()];
        const std::size_t from = random() % 320;
        const std::size_t to = from + random() % (320 - from + 1);
        const std::size_t nth = 1 + random() % 300;
        std::size_t expected = 0;
        for (std::size_t at = from, seen = 0; at < to; ++at)
            if ((words[at / 64] >> (at % 64) & 1) == 0 && ++seen == nth) {
                expected = at + 1;
                break;
            }
        ASSERT_EQ(pastNthUnmarked<false>(words.data(), from, to, nth), expected)
            << "round " << round << " from " << from << " to " << to << " nth " << nth;
        ASSERT_EQ(pastNthUnmarked<true>(words.data(), from, to, nth), expected) << "round " << round;
    }
}

} // namespace
} // namespace kestrow
