#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "log_reader.hpp"
#include "memory_source.hpp"
#include "number_reading.hpp"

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

// Every piece one of the two readers hands on.
template<typename Reader>
std::vector<std::string> collectPieces(std::string_view bytes, std::size_t chunk, std::size_t bufferSize, Reader read)
{
    testing::MemoryLog log(bytes, chunk, bufferSize);
    std::vector<std::string> pieces;
    while (std::optional<std::string_view> line = read(log.reader))
        pieces.emplace_back(*line);
    return pieces;
}

std::vector<std::string> readAll(std::string_view bytes, std::size_t chunk = 0, std::size_t bufferSize = 0)
{
    return collectPieces(bytes, chunk, bufferSize, readLogLine);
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

const DateKey dayKey{{'0', '5', ' ', 'J', 'a', 'n'}};

// The pieces readLineOfDay must hand on, from the byte rules and the column rule alone.
std::vector<std::string> referencePiecesOfDay(std::string_view bytes)
{
    std::vector<std::string> taken;
    for (const std::string& piece : referencePieces(bytes))
        if (piece.size() >= 11 && piece.compare(2, 6, "05 Jan") == 0)
            taken.push_back(piece);
    return taken;
}

std::vector<std::string> readAllOfDay(std::string_view bytes, std::size_t chunk = 0, std::size_t bufferSize = 0)
{
    return collectPieces(bytes, chunk, bufferSize, [](LogReader& log) { return readLineOfDay(log, dayKey); });
}

// Lines like a mailer writes them, with the near misses and oddities the block scan
// must not pass over: stray carriage returns, lines far beyond a piece, Ctrl-Z.
std::string randomLog(std::mt19937& random, std::size_t lineCount)
{
    const std::vector<std::string> dates = {"05 Jan", "05 Jan", "04 Jan", "05 Jun", "15 Jan", "05 Jbn", "5 Jan ", "05  Jan"};
    const std::vector<std::string> messages = {"Incoming call at 2400 bps", "Error", "", "End.  Toss=1, sent=2",
                                               "   Charge:      7"};
    std::string bytes;
    for (std::size_t n = 0; n < lineCount; ++n) {
        auto pick = static_cast<std::uint32_t>(random() % 1000);
        std::string line;
        if (pick < 40) {
            line = std::string(random() % 12, 'x'); // short lines, some of 10 and 11 characters
        } else {
            line = "+ " + dates[random() % dates.size()] + " 09:07:03 XEN  " + messages[random() % messages.size()];
            if (pick < 120)
                line += std::string(60 + random() % 500, 'L'); // up to two pieces and more
        }
        // Carriage returns where only the byte rules place the columns right.
        for (int stray = 0; stray < 2 && random() % 40 == 0; ++stray)
            line.insert(random() % (line.size() + 1), 1, '\r');
        if (random() % 300 == 0)
            line.insert(random() % (line.size() + 1), 1, '\x1a');
        std::uint32_t end = static_cast<std::uint32_t>(random() % 20);
        bytes += line + (end == 0 ? "\n" : end == 1 ? "\r\r\n" : end == 2 ? "\r" : "\r\n");
    }
    if (random() % 2 == 0 && !bytes.empty())
        bytes.pop_back(); // the last line without its line feed
    return bytes;
}

TEST(ReadLineOfDay, TakesTheDaysPiecesWhereverTheByteRulesPutThem)
{
    // Enough lines of another day around each case that whole chunks are passed over.
    std::string others;
    for (int i = 0; i < 6; ++i)
        others += "+ 04 Jan 09:07:03 XEN  Incoming call at 2400 bps\r\n";
    const std::string today = "+ 05 Jan 09:07:03 XEN  Error\n";
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> taken;
    };
    const std::vector<Case> cases = {
        {"first line of the file", today + others, {today}},
        {"last line without line feed", others + "+ 05 Jan 09:07:03 XEN  Error", {"+ 05 Jan 09:07:03 XEN  Error"}},
        {"CR LF line end", others + "+ 05 Jan 09:07:03 XEN  Error\r\n" + others, {today}},
        {"carriage return inside the date columns", others + "+\r 05 \rJan 09:07:03 XEN  Error\r\n" + others,
         {today}},
        {"a carriage return first on the line after one of the day", others + today + "\r" + today + others,
         {today, today}},
        {"a carriage return takes no column", others + "+\r05 Jan 09:07:03 XEN  Error\r\n" + others, {}},
        {"the second piece of a long line", others + std::string(254, 'L') + today + others, {today}},
        {"the second piece after carriage returns", others + std::string(200, 'L') + "\r\r" +
                                                        std::string(54, 'L') + today + others,
         {today}},
        {"a line of 11 characters", others + "+ 05 Jan 0\r\n" + others, {"+ 05 Jan 0\n"}},
        {"a line of 10 characters", others + "+ 05 Jan \r\n" + others, {}},
        {"nothing after Ctrl-Z", others + "\x1a" + today + others, {}},
    };
    for (const Case& c : cases)
        for (std::size_t chunk : {std::size_t{0}, std::size_t{5}, std::size_t{100}})
            EXPECT_EQ(readAllOfDay(c.bytes, chunk), c.taken) << c.name << ", chunk " << chunk;
}

TEST(ReadLineOfDay, AgreesWithTheByteRulesWhateverTheBlockBoundaries)
{
    std::mt19937 random(20261217u);
    for (int round = 0; round < 200; ++round) {
        std::string bytes = randomLog(random, round % 10 == 0 ? 4000 : 1 + random() % 200);
        std::vector<std::string> expected = referencePiecesOfDay(bytes);
        std::vector<std::string> expectedPieces = referencePieces(bytes);
        for (std::size_t chunk : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{4096}}) {
            ASSERT_EQ(readAllOfDay(bytes, chunk), expected) << "round " << round << " chunk " << chunk;
            ASSERT_EQ(readAll(bytes, chunk), expectedPieces) << "round " << round << " chunk " << chunk;
        }
        // A buffer barely larger than two pieces keeps lines crossing its end.
        for (std::size_t bufferSize : {smallestLogBuffer, smallestLogBuffer + 77}) {
            ASSERT_EQ(readAllOfDay(bytes, 0, bufferSize), expected) << "round " << round << " buffer " << bufferSize;
            ASSERT_EQ(readAll(bytes, 0, bufferSize), expectedPieces) << "round " << round << " buffer " << bufferSize;
        }
    }
}

TEST(ReadLineOfDay, KeepsUpAcrossWholeBlocks)
{
    // More than one block, so lines cross the ends of the buffer while chunks are passed over.
    std::mt19937 random(7u);
    std::string bytes = randomLog(random, 12000);
    EXPECT_GT(bytes.size(), 300'000u);
    EXPECT_EQ(readAllOfDay(bytes), referencePiecesOfDay(bytes));
    EXPECT_EQ(readAll(bytes), referencePieces(bytes));
}

TEST(ExamineChunk, VectorScanAgreesWithThePlainLoop)
{
    std::mt19937 random(3u);
    const std::string alphabet = "\n\r5nx";
    const DayColumns columns{'5', 'n'};
    for (int round = 0; round < 20000; ++round) {
        std::string bytes(1 + 64 + 8, 'x');
        for (char& c : bytes)
            if (random() % 8 != 0)
                c = alphabet[random() % alphabet.size()];
        ChunkFacts vector = examineChunk(bytes.data() + 1, columns);
        ChunkFacts plain = examineChunkPlainly(bytes.data() + 1, columns);
        ASSERT_EQ(vector.suspect, plain.suspect) << round;
        ASSERT_EQ(vector.lineFeed, plain.lineFeed) << round;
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
