#include "tosser_scan.hpp"

#include "date_key.hpp"
#include "core_support.hpp"
#include "reading_support.hpp"

#include <gtest/gtest.h>


namespace kestrow {
namespace {

using testing::logLine;

const DateKey today = formatDateKey(5, 1);

TosserTotals scan(std::string_view bytes)
{
    testing::MemoryLog log(bytes, tosserRule(today));
    TosserTotals totals;
    scanTosserLines(log.reading, totals);
    return totals;
}

TEST(TosserScan, AddsTodaysEndLines)
{
    std::string log = logLine("05 Jan", "SQSH", "Start, Squish v1.11") +
                      logLine("05 Jan", "SQSH", "End.  Toss=10 (4/s), sent=3 (1/s), mem=312K") +
                      logLine("04 Jan", "SQSH", "End.  Toss=100, sent=100") +
                      // Starts as End does, and is no End line: the lines after it still count.
                      logLine("05 Jan", "SQSH", "Exporting to C:\\FD\\OUTBOUND") +
                      logLine("05 Jan", "SQSH", "End.  Toss=5, sent=0");
    TosserTotals totals = scan(log);
    EXPECT_EQ(totals.inMessages, 15u);
    EXPECT_EQ(totals.outMessages, 3u);
}

TEST(TosserScan, TakesOnlyExactTagAndEndOverThreeCharacters)
{
    struct Case {
        const char* name;
        std::string line;
        std::uint32_t in;
        std::uint32_t out;
    };
    const std::vector<Case> cases = {
        {"fourth character not looked at", logLine("05 Jan", "SQSH", "Endxyz Toss=2 sent=1"), 2, 1},
        {"tag with blank", logLine("05 Jan", "SQS ", "End. Toss=2 sent=1"), 0, 0},
        {"tag in lower case", logLine("05 Jan", "sqsh", "End. Toss=2 sent=1"), 0, 0},
        {"End not at the start", logLine("05 Jan", "SQSH", " End. Toss=2 sent=1"), 0, 0},
        {"En only", logLine("05 Jan", "SQSH", "En"), 0, 0},
        {"En and another letter", logLine("05 Jan", "SQSH", "Enqueued  Toss=7, sent=2"), 0, 0},
        {"Toss before sent", logLine("05 Jan", "SQSH", "End. Toss=4 sent=1"), 4, 1},
        {"sent before Toss", logLine("05 Jan", "SQSH", "End. sent=1 Toss=4"), 4, 1},
        {"blanks after the equals sign", logLine("05 Jan", "SQSH", "End. sent=  7 Toss=\t8"), 8, 7},
        {"no digits", logLine("05 Jan", "SQSH", "End. sent=x Toss="), 0, 0},
        {"negative wraps the unsigned total", logLine("05 Jan", "SQSH", "End. sent=-2 Toss=1"), 1, 0u - 2u},
        {"keys are case-sensitive", logLine("05 Jan", "SQSH", "End. Sent=3 toss=4"), 0, 0},
        {"no keys at all", logLine("05 Jan", "SQSH", "End."), 0, 0},
        {"first occurrence counts", logLine("05 Jan", "SQSH", "End. sent=1 sent=9 Toss=2 Toss=9"), 2, 1},
        {"first occurrence counts, Toss first", logLine("05 Jan", "SQSH", "End. Toss=2 Toss=9 sent=1 sent=9"), 2, 1},
        {"a key right after End", logLine("05 Jan", "SQSH", "EndToss=3 sent=1"), 3, 1},
        {"an equals sign right after End", logLine("05 Jan", "SQSH", "End= Toss=3 sent=1"), 3, 1},
        {"number stops at the line end", logLine("05 Jan", "SQSH", "End. Toss=", "09:07:03", "\r\n12 sent=3\r\n"), 0, 0},
        {"last line without line end", logLine("05 Jan", "SQSH", "End. Toss=6", "09:07:03", ""), 6, 0},
    };
    for (const Case& c : cases) {
        TosserTotals totals = scan(c.line);
        EXPECT_EQ(totals.inMessages, c.in) << c.name;
        EXPECT_EQ(totals.outMessages, c.out) << c.name;
    }
}

TEST(TosserScan, SumsWrapAroundIn32Bits)
{
    std::string log = logLine("05 Jan", "SQSH", "End. Toss=4294967295 sent=4294967290") +
                      logLine("05 Jan", "SQSH", "End. Toss=3 sent=10");
    TosserTotals totals = scan(log);
    EXPECT_EQ(totals.inMessages, 2u);
    EXPECT_EQ(totals.outMessages, 4u);
}

TEST(TosserScan, AddsToWhatTheTotalsHeld)
{
    std::string bytes = logLine("05 Jan", "SQSH", "End. Toss=1 sent=1");
    testing::MemoryLog log(bytes, tosserRule(today));
    TosserTotals totals{5, 6};
    scanTosserLines(log.reading, totals);
    EXPECT_EQ(totals.inMessages, 6u);
    EXPECT_EQ(totals.outMessages, 7u);
}

TEST(TosserScan, MissingLogIsReportedAndCountsNothing)
{
    testing::ScratchFolder folder;
    testing::InFolder current(folder.path);
    std::string shown;
    Output out = captureOutput(shown);
    TosserTotals totals;
    scanTosserLog(out, today, totals);
    flushOutput(out);
    EXPECT_EQ(shown, "Konnte Squish.LOG nicht finden :-( \n");
    EXPECT_EQ(totals.inMessages, 0u);
}

} // namespace
} // namespace kestrow
