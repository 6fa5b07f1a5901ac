#include "log_line.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestrow {
namespace {

// The reading rules spelled out byte by byte, to hold the block reader against.
std::vector<std::string> referencePieces(std::string_view bytes)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : bytes) {
        if (c == 26)
            break;
        if (c == '\r')
            continue;
        piece.push_back(c);
        if (c == '\n' || piece.size() == 254) {
            pieces.push_back(piece);
            piece.clear();
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

std::vector<std::string> readAll(std::string_view bytes, std::size_t chunk = 0)
{
    LogFile log;
    openLogMemory(log, bytes, chunk);
    std::vector<std::string> pieces;
    while (std::optional<std::string_view> line = readLogLine(log))
        pieces.emplace_back(*line);
    closeLogFile(log);
    return pieces;
}

struct ReadingCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> pieces;
};

TEST(ReadLogLine, CutsLinesAndPiecesAsTextModeReadingDoes)
{
    std::string line300(299, 'x');
    line300 += '\n';
    const std::vector<ReadingCase> cases = {
        {"LF line ends", "ab\ncd\n", {"ab\n", "cd\n"}},
        {"CR LF line ends", "ab\r\ncd\r\n", {"ab\n", "cd\n"}},
        {"last line without LF", "ab\r\ncd", {"ab\n", "cd"}},
        {"lone CR dropped before counting", "a\rb\n", {"ab\n"}},
        {"only CRs", "\r\r\r\r", {}},
        {"empty file", "", {}},
        {"Ctrl-Z ends the file", "ab\r\n\x1a" "cd\r\n", {"ab\n"}},
        {"Ctrl-Z in the middle of a line", "ab\x1a" "cd\n", {"ab"}},
        {"only Ctrl-Z", "\x1a\x1a", {}},
        {"NUL is an ordinary byte", std::string("a\0b\n", 4), {std::string("a\0b\n", 4)}},
        {"300 characters give 254 and 46", line300, {std::string(254, 'x'), std::string(45, 'x') + "\n"}},
        {"254 characters and LF leave the LF alone", std::string(254, 'y') + "\r\n",
         {std::string(254, 'y'), "\n"}},
        {"CRs do not count toward the 254", std::string(254, '\r') + std::string(253, 'z') + "\r\n",
         {std::string(253, 'z') + "\n"}},
    };
    for (const ReadingCase& c : cases)
        EXPECT_EQ(readAll(c.bytes), c.pieces) << c.name;
}

TEST(ReadLogLine, AgreesWithTheByteRulesWhateverTheBlockBoundaries)
{
    std::mt19937 random(20261216u);
    const std::string alphabet = "\r\n\n\x1a ab0:";
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        std::size_t length = random() % 2000;
        for (std::size_t i = 0; i < length; ++i) {
            auto pick = static_cast<std::uint32_t>(random() % 100);
            if (pick < 3)
                bytes += alphabet[random() % alphabet.size()];
            else if (pick < 8)
                bytes += "\r\n";
            else
                bytes += static_cast<char>('A' + pick % 26);
        }
        if (round % 3 == 0)
            bytes += std::string(random() % 700, 'L') + "\r\n";
        std::vector<std::string> expected = referencePieces(bytes);
        for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{255}, std::size_t{0}})
            ASSERT_EQ(readAll(bytes, chunk), expected) << "round " << round << " chunk " << chunk;
    }
}

TEST(CutLogLine, CutsAtFixedColumnsAndNeverBeyondTheLine)
{
    LogLine full = cutLogLine("+ 05 Jan 09:07:03 XEN  Incoming call\n");
    EXPECT_EQ(full.status, "+");
    EXPECT_EQ(full.date, "05 Jan");
    EXPECT_EQ(full.time, "09:07:03");
    EXPECT_EQ(full.tag, "XEN ");
    EXPECT_EQ(full.message, "Incoming call\n");

    LogLine shortLine = cutLogLine("+ 05 Jan 09:07\n");
    EXPECT_EQ(shortLine.date, "05 Jan");
    EXPECT_EQ(shortLine.time, "09:07\n");
    EXPECT_TRUE(shortLine.tag.empty());
    EXPECT_TRUE(shortLine.message.empty());

    LogLine shortTag = cutLogLine("+ 05 Jan 09:07:03 XE\n");
    EXPECT_EQ(shortTag.tag, "XE\n");
    EXPECT_TRUE(shortTag.message.empty());
}

TEST(IsLineOfDay, SkipsLinesOfTenCharactersOrFewer)
{
    DateKey key{{'0', '5', ' ', 'J', 'a', 'n'}};
    EXPECT_FALSE(isLineOfDay("+ 05 Jan \n", key)) << "10 characters";
    EXPECT_TRUE(isLineOfDay("+ 05 Jan  \n", key)) << "11 characters";
    EXPECT_FALSE(isLineOfDay("+ 05 Jun 09:07:03 XEN  Error\n", key));
    EXPECT_FALSE(isLineOfDay("+ 05 jan 09:07:03 XEN  Error\n", key));
}

TEST(ReadNumber, FollowsTheNumberReadingRule)
{
    struct Case {
        std::string_view text;
        std::uint32_t value;
    };
    const std::vector<Case> cases = {
        {"123", 123},
        {"  7", 7},
        {"\t\n\v\f\r 42", 42},
        {"+5", 5},
        {"-2", 0u - 2u},
        {"12abc", 12},
        {"x", 0},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 0},
        {"4294967301", 5},
        {"99999999999999999999", 1661992959u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
} // namespace kestrow
