/*
 * Holds the block reader to slow reference readers: referencePieces cuts the bytes by the plain
 * rules, and referencePiecesOfDay keeps the pieces that show the date. Fixed cases and seeded
 * random logs go through both with different chunk and buffer sizes, and forEachBlockMarking
 * repeats a check with the markings the processor has and two line walks. The marking, the walk
 * and reading ahead are set outside the reader, so a choice holds for later readers until it is
 * set again. Further tests drive reading ahead with scripted sources, and check the block marks,
 * the cutting of lines and the reading of numbers.
 */
#include "block_marks.hpp"
#include "lines_of_day.hpp"
#include "log_fields.hpp"
#include "log_reader.hpp"
#include "memory_source.hpp"
#include "number_reading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kestrow {
namespace {

// The reading rules spelled out byte by byte, to hold the block reader against.
std::vector<std::string> referencePieces(std::string_view bytes)
{
    // The order of the checks is the rule: Ctrl-Z (26) ends the text, a carriage return is dropped
    // before it can count toward the 254, and a line feed does count. So 254 characters and a line
    // feed give two pieces, the second holding only the line feed.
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
    // Text behind the last line feed is a piece too. If the text ended exactly at a cut, nothing
    // is left and no empty piece is added.
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

// Every piece one of the two readers hands on.
template<typename Reader>
std::vector<std::string> collectPieces(std::string_view bytes, std::size_t chunk, std::size_t bufferSize, Reader read)
{
    testing::MemoryLog log(bytes, chunk, bufferSize);
    // Pieces are copied into strings at once, so the result does not depend on how long the reader
    // keeps the bytes behind a view.
    std::vector<std::string> pieces;
    while (std::optional<std::string_view> line = read(log.reader))
        pieces.emplace_back(*line);
    return pieces;
}

std::vector<std::string> readAll(std::string_view bytes, std::size_t chunk = 0, std::size_t bufferSize = 0)
{
    return collectPieces(bytes, chunk, bufferSize, readLogLine);
}

// Every way of marking a block that this processor has, each with both ways of walking its
// lines, in turn, each block read when it is wanted; the program's own ways restored after.
// (Reading ahead hands the walk the same blocks; its own tests below.)
template<typename Check>
void forEachBlockMarking(Check check)
{
    // The marking found here is put back at the end, while the line walk and reading ahead go back
    // to fixed values. An ASSERT that fails inside a check written as a lambda leaves only that
    // lambda, so the loop goes on and the lines that restore the settings still run.
    const BlockMarking widest = currentBlockMarking();
    chooseReadAhead(ReadAheadUse::never);
    for (BlockMarking way : {BlockMarking::plain, BlockMarking::sse2, BlockMarking::avx2, BlockMarking::avx512}) {
        // A way that cannot be chosen is passed over, so how many ways a run covers depends on the
        // processor.
        if (!chooseBlockMarking(way))
            continue;
        for (LineWalk walk : {LineWalk::everyLine, LineWalk::linesWorthALook}) {
            chooseLineWalk(walk);
            SCOPED_TRACE(::testing::Message() << "block marking " << static_cast<int>(way) << ", line walk "
                                              << static_cast<int>(walk));
            check();
        }
    }
    chooseBlockMarking(widest);
    chooseLineWalk(LineWalk::asTheBlocksAsk);
    chooseReadAhead(ReadAheadUse::whereItPays);
}

// Reads ahead as asked until the end of the scope, even one an ASSERT leaves early.
struct ReadingAheadAs {
    explicit ReadingAheadAs(ReadAheadUse use) { chooseReadAhead(use); }
    // A copy would switch the setting back when it went, while the first object was still in its
    // scope.
    ReadingAheadAs(const ReadingAheadAs&) = delete;
    ReadingAheadAs& operator=(const ReadingAheadAs&) = delete;
    // Sets a fixed value and not the one found at the start, so an inner scope of this kind would
    // also end the setting of an outer one.
    ~ReadingAheadAs() { chooseReadAhead(ReadAheadUse::whereItPays); }
};

// The pieces a reader has left to hand on.
std::vector<std::string> piecesLeft(LogReader& log)
{
    std::vector<std::string> pieces;
    while (std::optional<std::string_view> line = readLogLine(log))
        pieces.emplace_back(*line);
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
    // Literals are split after \x1a where a hex digit follows, since "\x1acd" would be read as one
    // escape. In the case of 300 characters, 299 x and a line feed give a piece of 254, and the 45
    // x left over make 46 with the line feed.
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
    // The line feed stands twice and so is drawn twice as often as each of the others.
    const std::string alphabet = "\r\n\n\x1a ab0:";
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        std::size_t length = random() % 2000;
        for (std::size_t i = 0; i < length; ++i) {
            // Of 100 draws 3 give a character from the alphabet, 5 a line end and 92 a letter from
            // A to Z.
            auto pick = static_cast<std::uint32_t>(random() % 100);
            if (pick < 3)
                bytes += alphabet[random() % alphabet.size()];
            else if (pick < 8)
                bytes += "\r\n";
            else
                bytes += static_cast<char>('A' + pick % 26);
        }
        // Each third round adds up to 699 characters without a line feed, enough for two cuts at
        // 254 in one line.
        if (round % 3 == 0)
            bytes += std::string(random() % 700, 'L') + "\r\n";
        std::vector<std::string> expected = referencePieces(bytes);
        forEachBlockMarking([&] {
            // A chunk of 1 ends a read between any two bytes, also between a carriage return and
            // its line feed. Chunks of 7 and 255 end reads at changing places in the lines.
            for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{255}, std::size_t{0}})
                ASSERT_EQ(readAll(bytes, chunk), expected) << "round " << round << " chunk " << chunk;
        });
    }
}

// The key is six bare characters, compared with columns 2 to 7 of a piece.
const DateKey dayKey{{'0', '5', ' ', 'J', 'a', 'n'}};

// The pieces readLineOfDay must hand on, from the byte rules and the column rule alone.
std::vector<std::string> referencePiecesOfDay(std::string_view bytes)
{
    std::vector<std::string> taken;
    // The length counts the line feed: "+ 05 Jan \n" has 10 characters and is left out, "+ 05 Jan
    // 0\n" has 11 and is taken.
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
    // Two of the eight dates match. Of the others, four differ from "05 Jan" in one character and
    // two have the month one column off.
    const std::vector<std::string> dates = {"05 Jan", "05 Jan", "04 Jan", "05 Jun", "15 Jan", "05 Jbn", "5 Jan ", "05  Jan"};
    const std::vector<std::string> messages = {"Incoming call at 2400 bps", "Error", "", "End.  Toss=1, sent=2",
                                               "   Charge:      7"};
    std::string bytes;
    for (std::size_t n = 0; n < lineCount; ++n) {
        // Of 1000 lines about 40 are short runs of x and 80 are dated lines with 60 to 559
        // characters added; the rest are dated lines of ordinary length.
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
        // About one line in 300 gets a Ctrl-Z. What is written behind it stays in the bytes, but
        // no reader may hand it on.
        if (random() % 300 == 0)
            line.insert(random() % (line.size() + 1), 1, '\x1a');
        // Of 20 line ends one is a bare line feed, one has two carriage returns before its line
        // feed, and one is a lone carriage return, which joins the line to the next. The other 17
        // are CR LF.
        std::uint32_t end = static_cast<std::uint32_t>(random() % 20);
        bytes += line + (end == 0 ? "\n" : end == 1 ? "\r\r\n" : end == 2 ? "\r" : "\r\n");
    }
    if (random() % 2 == 0 && !bytes.empty())
        bytes.pop_back(); // the last line without its line feed
    return bytes;
}

// Every piece `part` holds stands in `whole`, in the same order.
bool isInOrderIn(const std::vector<std::string>& part, const std::vector<std::string>& whole)
{
    // The position only moves forward and steps past each match, so a piece that stands twice in
    // the part must stand twice in the whole. Taking the earliest match leaves the most room for
    // the pieces after it.
    std::size_t at = 0;
    for (const std::string& piece : part) {
        while (at < whole.size() && whole[at] != piece)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}

TEST(ReadLinesOfDay, ASieveLeavesOutOnlyLinesThatDoNotShowIt)
{
    // The sieve asks for a tag at columns 18 to 21 and for one of three characters at column 23,
    // where the message starts.
    LineSieve sieve;
    sieve.tag = {'X', 'E', 'N', ' '};
    for (char start : {'I', 'E', ' '})
        sieve.messageStarts[static_cast<unsigned char>(start)] = true;
    std::mt19937 random(11u);
    for (int round = 0; round < 12; ++round) {
        const std::string bytes = randomLog(random, 4000);
        const std::vector<std::string> ofDay = referencePiecesOfDay(bytes);
        std::vector<std::string> showingSieve;
        // The size is checked first because piece[23] exists only from 24 characters on.
        for (const std::string& piece : ofDay)
            if (piece.size() > 23 && piece.compare(18, 4, "XEN ") == 0 &&
                sieve.messageStarts[static_cast<unsigned char>(piece[23])])
                showingSieve.push_back(piece);
        // The sieve is held to two bounds and not to one exact list. Whatever is taken must be a
        // piece of the day, and each piece that shows the sieve must be taken; in between, a way
        // of marking may hand on lines that do not show it.
        forEachBlockMarking([&] {
            for (std::size_t chunk : {std::size_t{0}, std::size_t{97}}) {
                testing::MemoryLog log(bytes, chunk, round % 2 == 0 ? 0 : smallestLogBuffer * 3);
                std::vector<std::string> taken;
                // Pieces come in batches, and an empty batch means the end of the log. The same
                // key and sieve go into each call.
                for (auto pieces = readLinesOfDay(log.reader, dayKey, &sieve); !pieces.empty();
                     pieces = readLinesOfDay(log.reader, dayKey, &sieve))
                    taken.insert(taken.end(), pieces.begin(), pieces.end());
                ASSERT_TRUE(isInOrderIn(taken, ofDay)) << "round " << round << " chunk " << chunk;
                ASSERT_TRUE(isInOrderIn(showingSieve, taken)) << "round " << round << " chunk " << chunk;
            }
        });
    }
}

TEST(ReadLinesOfDay, ASieveForAnEmptyMessageKeepsALineEndedByCrLf)
{
    // In the block the line's column 23 holds the carriage return, in its piece the line feed.
    LineSieve sieve;
    sieve.tag = {'X', 'E', 'N', ' '};
    sieve.messageStarts['\n'] = true;
    std::string others;
    for (int i = 0; i < 20; ++i)
        others += "+ 05 Jan 09:07:03 XEN  Error\r\n";
    // The twenty lines on either side have messages starting with E, so the line in the middle is
    // the only one that shows this sieve.
    const std::string bytes = others + "+ 05 Jan 09:07:03 XEN  \r\n" + others;
    forEachBlockMarking([&] {
        testing::MemoryLog log(bytes);
        std::vector<std::string> taken;
        for (auto pieces = readLinesOfDay(log.reader, dayKey, &sieve); !pieces.empty();
             pieces = readLinesOfDay(log.reader, dayKey, &sieve))
            taken.insert(taken.end(), pieces.begin(), pieces.end());
        // Asks only that the line is among those taken; the others may come along.
        EXPECT_TRUE(isInOrderIn({"+ 05 Jan 09:07:03 XEN  \n"}, taken));
    });
}

TEST(ReadPieces, AnotherFilterInTheMiddleOfABlockStillFindsEveryPiece)
{
    std::mt19937 random(5u);
    for (int round = 0; round < 6; ++round) {
        // More pieces of the day in a block than one call hands on: the call stops in the
        // middle of it.
        std::string bytes;
        // About four in five of the 6000 lines are of the day, some 4800, while one call hands on
        // at most 1024. The first call therefore stops with pieces of the day still to come.
        for (int line = 0; line < 6000; ++line) {
            std::string text = random() % 5 != 0 ? "+ 05 Jan 09:07:03 XEN  Error" : "+ 04 Jan 09:07:03 XEN  Error";
            if (random() % 50 == 0)
                text += std::string(random() % 600, 'L');
            if (random() % 20 == 0)
                text.insert(random() % text.size(), 1, '\r');
            bytes += text + "\r\n";
        }
        const std::vector<std::string> all = referencePieces(bytes);
        const std::vector<std::string> ofDay = referencePiecesOfDay(bytes);
        forEachBlockMarking([&] {
            testing::MemoryLog log(bytes);
            // One call's pieces of the day, then every piece after the last of them.
            std::span<const std::string_view> first = readPieces(log.reader, &dayKey);
            // Copied before reading goes on, so the comparisons below do not depend on what the
            // next call does with the span.
            std::vector<std::string> taken(first.begin(), first.end());
            ASSERT_FALSE(taken.empty());
            ASSERT_TRUE(std::equal(taken.begin(), taken.end(), ofDay.begin())) << "round " << round;
            std::vector<std::string> rest;
            for (auto pieces = readPieces(log.reader, nullptr); !pieces.empty(); pieces = readPieces(log.reader, nullptr))
                rest.insert(rest.end(), pieces.begin(), pieces.end());
            // The rest is a tail of the reference, and the first call's pieces all stand before it.
            ASSERT_LT(rest.size(), all.size());
            // The check above makes rest shorter than all, so stepping back by its size stays
            // inside the list.
            ASSERT_TRUE(std::equal(rest.begin(), rest.end(), all.end() - static_cast<std::ptrdiff_t>(rest.size())))
                << "round " << round;
            const std::vector<std::string> before(all.begin(), all.end() - static_cast<std::ptrdiff_t>(rest.size()));
            ASSERT_TRUE(isInOrderIn(taken, before)) << "round " << round;
            ASSERT_EQ(taken.size(), 1024u) << "round " << round << ": the first call took less than a full batch";
        });
    }
}

TEST(ReadLineOfDay, TakesTheDaysPiecesWhereverTheByteRulesPutThem)
{
    // Enough lines of another day around each case that whole chunks are passed over.
    std::string others;
    for (int i = 0; i < 6; ++i)
        others += "+ 04 Jan 09:07:03 XEN  Incoming call at 2400 bps\r\n";
    const std::string today = "+ 05 Jan 09:07:03 XEN  Error\n";
    // 3000 pieces of 254 characters, each of the day, in one line.
    const std::string piece254 = "+ 05 Jan 09:07:03 XEN  Error" + std::string(254 - 28, 'L');
    std::string manyPieces, manyPiecesWithCarriageReturns;
    // Each piece has 28 characters up to "Error" and 226 L, 254 together, so each cut falls
    // directly before the next "+". In the second text three carriage returns make 257 bytes of
    // each piece, but the pieces handed on must be the same.
    for (int i = 0; i < 3000; ++i) {
        manyPieces += piece254;
        manyPiecesWithCarriageReturns += "\r+ 05\r Jan 09:07:03 XEN  Error\r" + std::string(254 - 28, 'L');
    }
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> taken;
    };
    // A carriage return moves the columns that follow it. "+\r05 Jan" becomes "+05 Jan" with its
    // date at column 1 and is not taken, while "+\r 05 \rJan" becomes "+ 05 Jan" and is. In the
    // case with 200 and 54 L the two carriage returns between them do not count, so the first
    // piece ends after the 54 and the line of the day begins the second.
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
        {"more pieces of the day in one line than one call hands on", others + manyPieces + "\r\n" + others,
         std::vector<std::string>(3000, piece254)},
        {"the same with carriage returns in it", others + manyPiecesWithCarriageReturns + "\r\n" + others,
         std::vector<std::string>(3000, piece254)},
        {"the same without a line feed", manyPieces, std::vector<std::string>(3000, piece254)},
    };
    forEachBlockMarking([&] {
        for (const Case& c : cases)
            for (std::size_t chunk : {std::size_t{0}, std::size_t{5}, std::size_t{100}})
                EXPECT_EQ(readAllOfDay(c.bytes, chunk), c.taken) << c.name << ", chunk " << chunk;
    });
}

TEST(ReadLineOfDay, AgreesWithTheByteRulesWhateverTheBlockBoundaries)
{
    std::mt19937 random(20261217u);
    for (int round = 0; round < 200; ++round) {
        // Each tenth round has 4000 lines, the others 1 to 200, so that ends of the text as well
        // as long runs are met.
        std::string bytes = randomLog(random, round % 10 == 0 ? 4000 : 1 + random() % 200);
        std::vector<std::string> expected = referencePiecesOfDay(bytes);
        std::vector<std::string> expectedPieces = referencePieces(bytes);
        forEachBlockMarking([&] {
            for (std::size_t chunk : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{4096}}) {
                ASSERT_EQ(readAllOfDay(bytes, chunk), expected) << "round " << round << " chunk " << chunk;
                ASSERT_EQ(readAll(bytes, chunk), expectedPieces) << "round " << round << " chunk " << chunk;
            }
            // A buffer barely larger than two pieces keeps lines crossing its end.
            for (std::size_t bufferSize : {smallestLogBuffer, smallestLogBuffer + 77}) {
                ASSERT_EQ(readAllOfDay(bytes, 0, bufferSize), expected) << "round " << round << " buffer " << bufferSize;
                ASSERT_EQ(readAll(bytes, 0, bufferSize), expectedPieces) << "round " << round << " buffer " << bufferSize;
            }
        });
    }
}

TEST(ReadLineOfDay, KeepsUpAcrossWholeBlocks)
{
    // More than one block, so lines cross the ends of the buffer while chunks are passed over.
    std::mt19937 random(7u);
    std::string bytes = randomLog(random, 12000);
    // Checks what the test rests on: a log that fitted in one block would have no line crossing a
    // block's end.
    EXPECT_GT(bytes.size(), 300'000u);
    forEachBlockMarking([&] {
        EXPECT_EQ(readAllOfDay(bytes), referencePiecesOfDay(bytes));
        EXPECT_EQ(readAll(bytes), referencePieces(bytes));
    });
}

TEST(ReadAhead, HandsOnWhatReadingEachBlockWhenWantedHandsOn)
{
    // The next block is read while the last is walked, into the other of two places; lines
    // cross from one place to the other, and the source's reads fall short anywhere.
    std::mt19937 random(20261218u);
    // The line walks are set by hand below and not through forEachBlockMarking, which switches
    // reading ahead off for its checks and sets it to whereItPays afterwards.
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    for (int round = 0; round < 30; ++round) {
        std::string bytes = randomLog(random, round % 10 == 0 ? 12000 : 1 + random() % 400);
        const std::vector<std::string> expected = referencePiecesOfDay(bytes);
        const std::vector<std::string> expectedPieces = referencePieces(bytes);
        for (LineWalk walk : {LineWalk::everyLine, LineWalk::linesWorthALook}) {
            chooseLineWalk(walk);
            for (std::size_t chunk : {std::size_t{0}, std::size_t{100}, std::size_t{4096}})
                for (std::size_t bufferSize : {smallestLogBuffer, std::size_t{0}}) {
                    SCOPED_TRACE(::testing::Message() << "round " << round << " walk " << static_cast<int>(walk)
                                                      << " chunk " << chunk << " buffer " << bufferSize);
                    ASSERT_EQ(readAllOfDay(bytes, chunk, bufferSize), expected);
                    ASSERT_EQ(readAll(bytes, chunk, bufferSize), expectedPieces);
                }
        }
    }
    chooseLineWalk(LineWalk::asTheBlocksAsk);
}

// ---- Reading ahead against sources that misbehave, and readers that go early ----

// A source that gives its bytes in the sizes `sizes` lists by turns (0 ends it early), and
// counts the reads: those after it gave 0 and those after `closed` is set are faults.
struct ScriptedSource {
    // The bytes not given yet; each read takes its share off the front.
    std::string_view bytes;
    // Read number n gives at most sizes[n % sizes.size()] bytes, so the list must hold at least
    // one size.
    std::vector<std::size_t> sizes;
    // This and the members below are atomic because with reading ahead the reads may run on
    // another thread than the test that looks at them.
    std::atomic<std::size_t> reads{0};
    std::atomic<bool> ended{false};
    std::atomic<bool> closed{false};
    std::atomic<std::size_t> readsAfterEnd{0};
    std::atomic<std::size_t> readsAfterClose{0};
};

std::size_t readScripted(void* context, char* into, std::size_t space)
{
    auto& source = *static_cast<ScriptedSource*>(context);
    // Looked at before this read has its own result, so the first read that gives 0 is no fault
    // and only those after it are counted.
    if (source.ended.load())
        ++source.readsAfterEnd;
    if (source.closed.load())
        ++source.readsAfterClose;
    const std::size_t n = source.reads++;
    // The smallest of the room offered, the bytes left and the scripted size. It is 0 when the
    // text has run out or the script says so, and either way the source has ended.
    std::size_t take = std::min({space, source.bytes.size(), source.sizes[n % source.sizes.size()]});
    // An empty view may hold a null pointer, which memcpy does not allow even for a length of 0.
    if (take != 0)
        std::memcpy(into, source.bytes.data(), take);
    source.bytes.remove_prefix(take);
    if (take == 0)
        source.ended = true;
    return take;
}

std::vector<std::string> readScriptedLog(ScriptedSource& source, std::size_t bufferSize)
{
    std::vector<std::string> pieces;
    {
        // The inner scope ends after closed is set, so a read that comes late, even while the
        // reader is being destroyed, is counted in readsAfterClose.
        LogReader log;
        startLogReader(log, {readScripted, &source}, bufferSize);
        pieces = piecesLeft(log);
        // The reader handed on the log's end: its source may go.
        source.closed = true;
    }
    return pieces;
}

TEST(ReadAhead, ShortReadsAndAnEarlyZeroEndTheLogWhereTheyWould)
{
    std::mt19937 random(20261219u);
    // Here only its destructor matters: the loop sets the use itself, and this sets whereItPays
    // when the test ends, also when an ASSERT leaves early.
    const ReadingAheadAs readingAhead(ReadAheadUse::never);
    for (int round = 0; round < 40; ++round) {
        const std::string bytes = randomLog(random, 200 + random() % 2000);
        std::vector<std::size_t> sizes;
        // Seven sizes, about a third of them 1 to 8 bytes and the rest 1 to 500.
        for (int n = 0; n < 7; ++n)
            sizes.push_back(random() % 3 == 0 ? 1 + random() % 8 : 1 + random() % 500);
        // Now and then a 0 somewhere in the middle: the source ends there.
        const bool earlyZero = round % 2 == 1;
        if (earlyZero)
            sizes.push_back(0);
        std::size_t upToZero = bytes.size();
        if (earlyZero) {
            // The 0 stands eighth, so the log holds the sum of the seven sizes before it, or the
            // whole text if that is shorter. This is right only while each read is offered room
            // for its scripted size; a larger size than the smallest buffer has room for would
            // make the sum too high.
            upToZero = 0;
            for (std::size_t n = 0; n + 1 < sizes.size(); ++n)
                upToZero += sizes[n];
            upToZero = std::min(upToZero, bytes.size());
        }
        const std::vector<std::string> expected = referencePieces(std::string_view(bytes).substr(0, upToZero));
        for (ReadAheadUse use : {ReadAheadUse::never, ReadAheadUse::always})
            for (std::size_t bufferSize : {smallestLogBuffer, std::size_t{4096}, logBlockSize}) {
                SCOPED_TRACE(::testing::Message() << "round " << round << " ahead " << static_cast<int>(use)
                                                  << " buffer " << bufferSize);
                chooseReadAhead(use);
                ScriptedSource source{bytes, sizes};
                ASSERT_EQ(readScriptedLog(source, bufferSize), expected);
                EXPECT_EQ(source.readsAfterEnd.load(), 0u);
                EXPECT_EQ(source.readsAfterClose.load(), 0u);
            }
    }
}

TEST(ReadAhead, CtrlZEarlyInALargeLogEndsTheReadingOfTheSource)
{
    std::string bytes;
    while (bytes.size() < 3 * logBlockSize + 1000)
        bytes += "+ 05 Jan 09:07:03 XEN  Incoming call at 2400 bps\r\n";
    // The Ctrl-Z stands 777 bytes into the second block, with many blocks behind it that need not
    // be read.
    const std::size_t ctrlZ = logBlockSize + 777;
    bytes[ctrlZ] = '\x1a';
    bytes.resize(40 * logBlockSize, 'x');
    const std::vector<std::string> expected = referencePieces(bytes);
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    for (std::size_t chunk : {std::size_t{0}, std::size_t{5000}}) {
        // For chunk 0 the scripted size is the whole log, so the room offered is what limits a
        // read.
        ScriptedSource source{bytes, {chunk == 0 ? bytes.size() : chunk}};
        EXPECT_EQ(readScriptedLog(source, logBlockSize), expected);
        EXPECT_EQ(source.readsAfterClose.load(), 0u);
        // The blocks up to the Ctrl-Z, and those read ahead.
        const std::size_t blocksToCtrlZ = chunk == 0 ? 2 : ctrlZ / chunk + 1;
        // Only an upper limit, as it depends on timing how far reading ahead has come. With chunk
        // 0 the Ctrl-Z comes with the second read; with chunks it comes with read ctrlZ / chunk +
        // 1, so one at byte 12000 would come with the third read of 5000.
        EXPECT_LE(source.reads.load(), blocksToCtrlZ + placesAhead);
    }
}

TEST(ReadAhead, AReaderLeftInTheMiddleOfALogTouchesItsSourceNoMore)
{
    std::mt19937 random(20261220u);
    const std::string bytes = randomLog(random, 20000);
    const std::vector<std::string> expected = referencePieces(bytes);
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    // With 0 the reader is started and destroyed without handing on a piece; the last value stops
    // it halfway through the log.
    for (std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, std::size_t{17}, std::size_t{3000}, expected.size() / 2})
        for (std::size_t bufferSize : {smallestLogBuffer, logBlockSize}) {
            SCOPED_TRACE(::testing::Message() << "after " << stopAfter << " buffer " << bufferSize);
            // The first size follows from stopAfter: 0 gives reads of 1 byte, 17 of 18 and 3000 of
            // 201, by turns with reads of 4096.
            ScriptedSource source{bytes, {1 + stopAfter % 700, 4096}};
            {
                // The reader is destroyed at the end of this scope, perhaps with a read still
                // under way. Its destructor has to finish with the source, because closed is set
                // directly afterwards.
                LogReader log;
                startLogReader(log, {readScripted, &source}, bufferSize);
                for (std::size_t n = 0; n < std::min(stopAfter, expected.size()); ++n) {
                    std::optional<std::string_view> line = readLogLine(log);
                    ASSERT_TRUE(line.has_value());
                    ASSERT_EQ(*line, expected[n]);
                }
            }
            source.closed = true;
            EXPECT_EQ(source.readsAfterClose.load(), 0u);
        }
}

TEST(ReadAhead, AReaderStartedAgainReadsOnlyItsNewSource)
{
    std::mt19937 random(20261221u);
    const std::string first = randomLog(random, 8000);
    const std::string second = randomLog(random, 8000);
    const std::vector<std::string> expected = referencePieces(second);
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    for (std::size_t bufferSize : {smallestLogBuffer, logBlockSize}) {
        ScriptedSource old{first, {333, 4096, 1}};
        ScriptedSource fresh{second, {1000, 70}};
        LogReader log;
        startLogReader(log, {readScripted, &old}, bufferSize);
        for (int n = 0; n < 50; ++n)
            ASSERT_TRUE(readLogLine(log).has_value());
        // Started again with pieces of the first log still unread. None of them may come out any
        // more, so what follows is compared with the second log alone.
        startLogReader(log, {readScripted, &fresh}, bufferSize);
        // Set only after the second start has returned, so the reader may still finish reads of
        // the old source during that start.
        old.closed = true;
        EXPECT_EQ(piecesLeft(log), expected);
        EXPECT_EQ(old.readsAfterClose.load(), 0u);
    }
}

TEST(ReadAhead, AMovedReaderGoesOnWhereItWas)
{
    std::mt19937 random(20261222u);
    const std::string bytes = randomLog(random, 8000);
    const std::vector<std::string> expected = referencePieces(bytes);
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    ScriptedSource source{bytes, {900, 1, 5000}};
    LogReader first;
    startLogReader(first, {readScripted, &source}, smallestLogBuffer);
    // Makes sure that the two loops of 100 find their pieces and that some are left for the third
    // reader.
    ASSERT_GT(expected.size(), 200u);
    std::vector<std::string> pieces;
    // The ASSERT inside ends only this lambda, not the test, so the calls after a failed one still
    // run.
    auto take = [&pieces](LogReader& log) {
        std::optional<std::string_view> line = readLogLine(log);
        ASSERT_TRUE(line.has_value());
        pieces.emplace_back(*line);
    };
    for (int n = 0; n < 100; ++n)
        take(first);
    // The reader changes hands twice in the middle of the log, first by move construction and then
    // by assignment to a reader that was never started. Pieces taken from the three must join
    // without a gap or a repeat.
    LogReader moved(std::move(first));
    for (int n = 0; n < 100; ++n)
        take(moved);
    LogReader assigned;
    assigned = std::move(moved);
    for (std::string& piece : piecesLeft(assigned))
        pieces.push_back(std::move(piece));
    EXPECT_EQ(pieces, expected);
}

// A source whose read of the last block asked for at the start waits until the reader asks
// its thread to end, as a slow disk may: the read then writes into the place it was given.
struct HeldSource {
    // Address of a counter inside the reader's storage. It exists only once the reader has
    // started, when a read may already be waiting for it, so it begins as null and is handed over
    // atomically.
    std::atomic<const std::atomic<std::uint32_t>*> asked{nullptr};
    std::atomic<std::size_t> reads{0};
    std::atomic<bool> holding{false};
};

std::size_t readHeld(void* context, char* into, std::size_t space)
{
    auto& source = *static_cast<HeldSource*>(context);
    const std::size_t n = source.reads++;
    // Reads are numbered from 0. The first placesAhead of them give lines, and a later one would
    // end the log.
    if (n >= placesAhead)
        return 0;
    if (n == placesAhead - 1) {
        while (source.asked.load() == nullptr)
            std::this_thread::yield();
        const std::atomic<std::uint32_t>& asked = *source.asked.load();
        // The value has to be taken before holding is set. The test goes on to end the reader only
        // after it has seen holding, so the change this read waits for cannot come before seen and
        // be missed.
        const std::uint32_t seen = asked.load();
        source.holding = true;
        while (asked.load() == seen)
            std::this_thread::yield();
    }
    const std::string_view line = "+ 05 Jan 09:07:03 XEN  Incoming call at 2400 bps\n";
    std::size_t taken = 0;
    // Copies whole lines only, at most 20 and as many as fit. A line has 49 bytes, so a space of
    // 100 takes two of them, 98 bytes.
    for (; taken + line.size() <= std::min<std::size_t>(space, 20 * line.size()); taken += line.size())
        std::memcpy(into + taken, line.data(), line.size());
    return taken;
}

TEST(ReadAhead, AReaderAssignedOverEndsItsReadingBeforeItsPlacesGo)
{
    const ReadingAheadAs readingAhead(ReadAheadUse::always);
    for (int way = 0; way < 2; ++way) {
        HeldSource source;
        // Places larger than the C library keeps on its heap: freed, they are gone at once.
        LogReader log;
        startLogReader(log, {readHeld, &source}, 10u << 20);
        // The next line goes through this pointer, so the test has to stop here if the reader has
        // no places for reading ahead.
        ASSERT_TRUE(log.storage.ahead != nullptr);
        source.asked = &log.storage.ahead->asked;
        // From the first block only: no other fill is asked for.
        ASSERT_TRUE(readLogLine(log).has_value());
        // Waits until the last read is held, so that the assignment below meets a read under way.
        while (!source.holding)
            std::this_thread::yield();
        // Both ways move a reader that was never started into log, once from a temporary and once
        // from a named one. The held read writes into its place only after it is released, so the
        // assignment must wait for it before the old places are freed.
        if (way == 0) {
            log = LogReader{};
        } else {
            LogReader other;
            log = std::move(other);
        }
        // The assignment itself must not cause a further read.
        EXPECT_EQ(source.reads.load(), placesAhead);
    }
}

// Columns for the marking tests: none, two fixed bytes, or those and a set of characters.
// Kinds 1 and 2 compare columns of their own; 3 and 4 those the reader compares, which the
// wide markings handle on their own quick path.
PieceColumns testColumns(int kind)
{
    PieceColumns columns;
    // A line whose line feed stands 200 bytes or more after its start is to be looked at whatever
    // its columns show.
    columns.longLine = 200;
    if (kind == 0)
        return columns;
    // Kinds 1 and 2 ask for 'a' at column 1, kinds 3 and 4 at column 2; all four ask for 'b' at
    // column 3.
    const bool readers = kind >= 3;
    columns.bytes[0] = {static_cast<std::uint8_t>(readers ? 2 : 1), 'a'};
    columns.bytes[1] = {3, 'b'};
    columns.byteCount = 2;
    // Kinds 2 and 4 also ask for 'x' or 'b' at one more column, 4 or 23.
    if (kind == 2 || kind == 4) {
        columns.anyCharacter = false;
        columns.setColumn = readers ? 23 : 4;
        columns.set['x'] = columns.set['b'] = true;
    }
    return columns;
}

TEST(MarkBlock, EveryWayAgreesWithThePlainLoop)
{
    std::mt19937 random(3u);
    const std::string alphabet = "\n\r\x1a" "xab";
    // The kinds of marks, and the marking's room.
    constexpr std::size_t kinds = 5, wordsPerKind = 32;
    // Set 0 takes the marks of the plain loop, set 1 those of the way under test. Each kind has 32
    // words, which is 2048 bits, enough for the longest text of 1899 bytes.
    std::vector<std::uint64_t> words(2 * kinds * wordsPerKind);
    auto marksIn = [&words](std::size_t set) {
        std::uint64_t* at = words.data() + set * kinds * wordsPerKind;
        return BlockMarks{at, at + wordsPerKind, at + 2 * wordsPerKind, at + 3 * wordsPerKind, at + 4 * wordsPerKind};
    };
    // One bit stands for one byte of the text, lowest bit first: byte 130 is bit 2 of word 2.
    auto bit = [&words](std::size_t set, std::size_t kind, std::size_t at) {
        return words[(set * kinds + kind) * wordsPerKind + at / 64] >> (at % 64) & 1;
    };
    for (int round = 0; round < 6000; ++round) {
        const PieceColumns columns = testColumns(round % 5);
        // Long enough, now and then, for the wide markings' passes over several words at once.
        std::size_t size = random() % (round % 7 == 0 ? 1900 : 300);
        // The 100 bytes behind the text are filled like the text itself, but the marking is told
        // only size.
        std::string bytes(size + 100, '\0');
        for (char& c : bytes)
            c = random() % 4 != 0 ? alphabet[random() % (round % 2 == 0 ? 3 : 6)] : alphabet[3 + random() % 3];
        std::fill(words.begin(), words.end(), 0);
        std::size_t plainEnd = markBlockWith(BlockMarking::plain, bytes.data(), size, marksIn(0), columns);
        for (BlockMarking way : {BlockMarking::plain, BlockMarking::sse2, BlockMarking::avx2, BlockMarking::avx512}) {
            if (!canMarkBlockWith(way))
                continue;
            // Without look-at marks asked for, the others are the same.
            BlockMarks withoutLookAt = marksIn(1);
            withoutLookAt.lookAt = nullptr;
            // The kind of columns is round % 5 too, so the rounds without look-at marks are those
            // of kind 0, which asks for no columns.
            const bool asked = round % 5 != 0;
            std::size_t end = markBlockWith(way, bytes.data(), size, asked ? marksIn(1) : withoutLookAt, columns);
            ASSERT_EQ(end, plainEnd) << "round " << round << " way " << static_cast<int>(way);
            // Only the marks before the end mean anything.
            for (std::size_t at = 0; at < end; ++at) {
                // Kinds 0 to 2 are line feeds, carriage returns and carriage returns without a
                // line feed behind them. Kind 3 is compared below, and kind 4 is the marking's own
                // room and holds no result.
                for (std::size_t kind = 0; kind < 3; ++kind)
                    ASSERT_EQ(bit(0, kind, at), bit(1, kind, at))
                        << "round " << round << " way " << static_cast<int>(way) << " byte " << at << " kind " << kind;
                // SSE2 leaves the set of characters out: it may look at more lines.
                if (!asked)
                    continue;
                // Marking a line too many only costs a look, but a line the plain loop marks must
                // not be missing.
                if (way == BlockMarking::sse2)
                    ASSERT_GE(bit(1, 3, at), bit(0, 3, at)) << "round " << round << " byte " << at;
                else
                    ASSERT_EQ(bit(1, 3, at), bit(0, 3, at))
                        << "round " << round << " way " << static_cast<int>(way) << " byte " << at;
            }
        }
    }
}

TEST(MarkBlock, ThePlainLoopMarksLineFeedsCarriageReturnsAndTheFirstCtrlZ)
{
    // Bytes 0 to 10: a CR LF b CR c CR CR LF ^Z LF
    std::string bytes = "a\r\nb\rc\r\r\n\x1a\n";
    bytes.resize(bytes.size() + 100, '\0');
    // Five arrays of four words, in the order line feeds, carriage returns, stray carriage
    // returns, look-at marks and room.
    std::vector<std::uint64_t> words(5 * 4);
    BlockMarks marks{words.data(), words.data() + 4, words.data() + 8, words.data() + 12, words.data() + 16};
    EXPECT_EQ(markBlockWith(BlockMarking::plain, bytes.data(), 11, marks, PieceColumns{}), 9u)
        << "the text ends at the Ctrl-Z";
    // Bits 0 to 8, the bytes before the Ctrl-Z at 9; marks from there on are not compared.
    const std::uint64_t beforeTheEnd = 0x1FF;
    EXPECT_EQ(words[0] & beforeTheEnd, 0x104u) << "line feeds at 2 and 8";
    EXPECT_EQ(words[4] & beforeTheEnd, 0xD2u) << "carriage returns at 1, 4, 6 and 7";
    // The carriage return at 6 counts as stray because another one follows it and not a line feed;
    // the one at 7 has its line feed at 8.
    EXPECT_EQ(words[8] & beforeTheEnd, 0x50u) << "of them not followed by a line feed: 4 and 6";
    EXPECT_EQ(words[12] & beforeTheEnd, 0x9u) << "with no columns asked for, every line start: 0 and 3";
}

TEST(MarkBlock, LooksAtLinesThatShowTheColumnsOrRunOnLong)
{
    // Lines at 0 (shows them), 6 (not the set's character at column 4), 12 (its line feed 200
    // bytes on), 213 (holds two words without a line feed, but its line feed stands 199 bytes
    // on), 413 (shows them), 419 (too short, and nothing after it shows them).
    std::string bytes =
        "Xa_bx\nYa_bc\n" + std::string(200, 'z') + "\n" + std::string(199, 'z') + "\nZa_bb\nQa";
    const std::size_t size = bytes.size();
    bytes.resize(size + 100, '\0');
    // Eight words for each kind hold 512 bits, enough for the 421 bytes of text.
    std::vector<std::uint64_t> words(5 * 8);
    BlockMarks marks{words.data(), words.data() + 8, words.data() + 16, words.data() + 24, words.data() + 32};
    forEachBlockMarking([&] {
        std::fill(words.begin(), words.end(), 0);
        markBlock(bytes.data(), size, marks, testColumns(2));
        std::vector<std::size_t> looked;
        for (std::size_t at = 0; at < size; ++at)
            if ((words[24 + at / 64] >> (at % 64) & 1) != 0)
                looked.push_back(at);
        // SSE2 leaves the set of characters out.
        if (currentBlockMarking() == BlockMarking::sse2)
            EXPECT_EQ(looked, (std::vector<std::size_t>{0, 6, 12, 413}));
        else
            EXPECT_EQ(looked, (std::vector<std::size_t>{0, 12, 413}));
    });
}

TEST(CutLogLine, CutsAtFixedColumnsAndNeverBeyondTheLine)
{
    // The fields begin at columns 0, 2, 9, 18 and 23, and the blanks between them belong to none.
    // The line feed stays in the field where the line ends.
    LogLine full = cutLogLine("+ 05 Jan 09:07:03 XEN  Incoming call\n");
    EXPECT_EQ(full.status, "+");
    EXPECT_EQ(full.date, "05 Jan");
    EXPECT_EQ(full.time, "09:07:03");
    EXPECT_EQ(full.tag, "XEN ");
    EXPECT_EQ(full.message, "Incoming call\n");

    // The line ends inside the time, so that field is cut short and the fields behind it are
    // empty.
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
    // Upper and lower case are told apart, as the key is compared character by character.
    EXPECT_FALSE(isLineOfDay("+ 05 jan 09:07:03 XEN  Error\n", key));
}

TEST(ReadNumber, FollowsTheNumberReadingRule)
{
    struct Case {
        std::string_view text;
        std::uint32_t value;
    };
    // White space is skipped, one sign may follow, and digits are read up to the first other
    // character; without a digit the result is 0. Values wrap modulo 2 to the 32nd: 4294967296
    // gives 0, 4294967301 gives 5, and -2 gives 4294967294.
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
