#include "reading/line_marks.hpp"
#include "reading/line_walk.hpp"
#include "marking_ways.hpp"
#include "marks_drawing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using testing::drawMarks;
using testing::MarkedBlock;
using testing::markWith;

// Bytes for the marking tests: line feeds, carriage returns, Ctrl-Z now and then, long runs
// without a line feed.
std::string randomBlock(std::mt19937& random, std::size_t size)
{
    const std::string alphabet = "\n\n\r05 x\x1a";
    std::string bytes;
    while (bytes.size() < size) {
        const auto pick = static_cast<std::uint32_t>(random() % 100);
        if (pick < 60)
            bytes += alphabet[random() % (alphabet.size() - (random() % 50 == 0 ? 0 : 1))];
        else if (pick < 70)
            bytes += "\r\n+ 05 Jan";
        else if (pick < 72)
            bytes += std::string(random() % 300, 'L');
        else
            bytes += 'a';
    }
    bytes.resize(size);
    return bytes;
}

// The marks of a way under those of the plain loop, for a failure message: the first word where
// they differ, and one word either side.
std::string drawBoth(std::string_view bytes, const MarkedBlock& plain, const MarkedBlock& marked)
{
    std::size_t word = 0;
    while (word < plain.lineFeeds.size() && plain.lineFeeds[word] == marked.lineFeeds[word] &&
           plain.carriageReturns[word] == marked.carriageReturns[word])
        ++word;
    const std::size_t from = word == 0 ? 0 : (word - 1) * 64;
    return drawMarks(bytes, {{"LF plain", plain.lineFeeds},
                             {"LF", marked.lineFeeds},
                             {"CR plain", plain.carriageReturns},
                             {"CR", marked.carriageReturns}},
                     from, from + 192);
}

using MarkBlock = testing::ForEveryMarkingWay;
KESTROW_FOR_EVERY_COMPILED_MARKING_WAY(MarkBlock);

TEST_P(MarkBlock, AgreesWithThePlainLoop)
{
    KESTROW_MARKING_WAY_OR_SKIP(way);
    std::mt19937 random(17122026u);
    for (int round = 0; round < 400; ++round) {
        const std::string bytes = randomBlock(random, random() % 1900);
        const MarkedBlock plain = markWith(MarkingWay::plain, bytes);
        const MarkedBlock marked = markWith(way, bytes);
        const bool same = marked.lineFeeds == plain.lineFeeds && marked.carriageReturns == plain.carriageReturns;
        ASSERT_TRUE(same) << "round " << round << drawBoth(bytes, plain, marked);
    }
}

// Each byte of a word in turn, so that every bit of every vector's movemask is held to its byte.
TEST_P(MarkBlock, MarksEveryPositionOfAWord)
{
    KESTROW_MARKING_WAY_OR_SKIP(way);
    for (char mark : {'\n', '\r'})
        for (std::size_t size : {64u, 128u, 100u})
            for (std::size_t at = 0; at < size; ++at) {
                std::string bytes(size, 'a');
                bytes[at] = mark;
                const MarkedBlock plain = markWith(MarkingWay::plain, bytes);
                const MarkedBlock marked = markWith(way, bytes);
                ASSERT_TRUE(marked.lineFeeds == plain.lineFeeds && marked.carriageReturns == plain.carriageReturns)
                    << "byte " << at << " of " << size << drawBoth(bytes, plain, marked);
            }
}

// The walk's check of a block's text and the copy without stray carriage returns, held to what they
// must find: random blocks, and a carriage return (alone, before a line feed, in a word's last
// byte before one in the next word's first) or a Ctrl-Z at every position, in blocks of up to
// 1100 bytes, so that the walk's early stop after 512 bytes is crossed too.
TEST_P(MarkBlock, ChecksAndCopiesTextAsThePlainLoopDoes)
{
    KESTROW_MARKING_WAY_OR_SKIP(way);
    std::vector<std::string> blocks;
    std::mt19937 random(19122026u);
    for (int round = 0; round < 300; ++round)
        blocks.push_back(randomBlock(random, random() % 1900));
    for (std::string_view mark : {"\r", "\r\n", "\x1a", "\x1a\n"})
        for (std::size_t size : {64u, 128u, 100u, 1100u})
            for (std::size_t at = 0; at + mark.size() <= size; ++at) {
                std::string bytes(size, 'a');
                for (std::size_t line = 40; line < size; line += 41)
                    bytes[line] = '\n';
                bytes.replace(at, mark.size(), mark);
                blocks.push_back(bytes);
            }
    ReadingState state; // no rule: the walk hands on nothing
    for (const std::string& bytes : blocks) {
        std::string buffer = bytes + std::string(192, '\0'); // zeros after the block, as the reading gives them
        state.batch.reset(static_cast<std::string_view*>(::operator new((bytes.size() / 24 + 2) * sizeof(std::string_view))));
        const LineWalk walk = walkBlock(way, bytes.size(), {&state, buffer.data(), 0, buffer.data()});
        bool unordinary = false;
        for (std::size_t at = 0; at < bytes.size(); ++at)
            unordinary |= (bytes[at] == '\r' && buffer[at + 1] != '\n') || bytes[at] == '\x1a';
        ASSERT_EQ(walk.unordinary, unordinary) << drawMarks(bytes, {});
        buffer = bytes + std::string(192, '\0'); // as it was before the walk wrote line feeds into it
        std::string copy(bytes.size() + 128, '?');
        copy.resize(copyWithoutStrayCarriageReturns(way, buffer.data(), bytes.size(), copy.data()));
        std::string expected;
        for (std::size_t at = 0; at < bytes.size(); ++at)
            if (bytes[at] != '\r' || buffer[at + 1] == '\n')
                expected += bytes[at];
        ASSERT_EQ(copy, expected) << drawMarks(bytes, {});
    }
}

TEST(MarkBlockPlainly, MarksWhatTheReadingNeeds)
{
    // Line feeds at 8, 17, 28, 37 and 39; carriage returns at 19 and 27; a Ctrl-Z at 38, which the
    // marking leaves to the reading.
    const std::string bytes = "+ 05 Jan\n+ 04 Jan\n+\r 05 Jan\r\n+ 15 Jan\n\x1a\n";
    const MarkedBlock marked = markWith(MarkingWay::plain, bytes);
    const std::string drawn = drawMarks(bytes, {{"LF", marked.lineFeeds}, {"CR", marked.carriageReturns}});
    auto bit = [](unsigned position) { return std::uint64_t{1} << position; };
    EXPECT_EQ(marked.lineFeeds[0], bit(8) | bit(17) | bit(28) | bit(37) | bit(39)) << drawn;
    EXPECT_EQ(marked.carriageReturns[0], bit(19) | bit(27)) << drawn;
}

TEST(MarksDrawing, DrawsTheMarksUnderTheText)
{
    const std::vector<std::uint64_t> lineFeeds = {std::uint64_t{1} << 3};
    EXPECT_EQ(drawMarks("ab\r\ncd", {{"LF", lineFeeds}}), "\ntext |ab␍␊cd|  bytes 0 on\nLF   |___1__|");
}

} // namespace
} // namespace kestrow
