// Whatever the logs hold, the scans count exactly what the reading rules and the columns
// give: odd bytes, and every marking way against a plain reading and a plain count.
#include "core_support.hpp"
#include "date_key.hpp"
#include "log_fields.hpp"
#include "mailer_scan.hpp"
#include "plain_counts.hpp"
#include "marking_ways.hpp"
#include "reading_support.hpp"
#include "tosser_scan.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kestrow {
namespace {

using testing::logLine;

struct Counts {
    TosserTotals tosser;
    LineTotals line1;
    std::string shown;
};

const DateKey scanDay = formatDateKey(5, 1);

// Runs both scans over the same bytes, each on a MemoryLog of its own because each reads with its
// own rule. The units are counted but not returned; the test through the marking ways compares
// them.
Counts scanBoth(std::string_view bytes)
{
    Counts counts;
    Output out = captureOutput(counts.shown);
    testing::MemoryLog tosserLog(bytes, tosserRule(scanDay));
    scanTosserLines(tosserLog.reading, counts.tosser);
    testing::MemoryLog mailerLog(bytes, mailerRule(scanDay, MailerLogVariant::line1));
    std::int32_t units = 0;
    scanMailerLines(out, mailerLog.reading, MailerLogVariant::line1, counts.line1, units);
    flushOutput(out);
    return counts;
}

TEST(BadContent, ADateAtEveryColumnCountsOnlyWhereAPieceStarts)
{
    // Text full of dates runs up to a whole log line; lines longer than 254 characters
    // are read in 254-character pieces, so only a start at a multiple of 254 is a line start.
    std::string dates;
    // At least 800 characters, so that substr(0, column) has its full length up to the last
    // column, 779.
    while (dates.size() < 800)
        dates += "05 Jan SQSH XEN  End Incoming call ";
    // The XEN line follows the dates directly, so its place in a piece depends on the column. The
    // SQSH line stands behind a line feed and so starts a piece at each column.
    std::string events = logLine("05 Jan", "XEN ", "Incoming call at 14400 bps") +
                         logLine("05 Jan", "SQSH", "End.  Toss=3, sent=1");
    for (std::size_t column = 0; column < 780; ++column) {
        std::string bytes = dates.substr(0, column) + events;
        // With column 254 the dates fill one piece exactly and the event begins the next, so it
        // counts. With column 255 it begins one character into a piece, its date stands one column
        // too far right, and it must not count.
        bool atPieceStart = column % 254 == 0;
        Counts counts = scanBoth(bytes);
        EXPECT_EQ(counts.line1.inCalls, atPieceStart ? 1 : 0) << "column " << column;
        EXPECT_EQ(counts.tosser.inMessages, 3u) << "the second line always starts a line; column " << column;
        EXPECT_EQ(counts.tosser.outMessages, 1u) << "column " << column;
    }
}

TEST(BadContent, GarbageBetweenLinesNeitherCountsNorHidesThem)
{
    // The fixed seed builds the same logs in each run, so a failing round can be repeated.
    std::mt19937 random(1216u);
    std::string event = logLine("05 Jan", "XEN ", "Incoming call at 14400 bps");
    for (int round = 0; round < 20; ++round) {
        std::string bytes;
        const int events = 50;
        for (int i = 0; i < events; ++i) {
            std::size_t length = random() % 3000;
            for (std::size_t j = 0; j < length; ++j) {
                auto byte = static_cast<char>(random() % 256);
                bytes += byte == 26 ? '\0' : byte; // Ctrl-Z would end the log
            }
            // The line feed ends whatever garbage stands before it; without it the event would
            // begin somewhere inside a piece.
            bytes += "\n" + event;
        }
        EXPECT_EQ(scanBoth(bytes).line1.inCalls, events) << "round " << round;
        std::string cut = bytes;
        // The Ctrl-Z stands directly before the last event, so that event alone is lost and 49 of
        // the 50 remain.
        cut.insert(cut.size() - event.size(), 1, '\x1a');
        EXPECT_EQ(scanBoth(cut).line1.inCalls, events - 1) << "round " << round;
    }
}

TEST(BadContent, OddFilesGiveExactCounts)
{
    std::string event = logLine("05 Jan", "XEN ", "Incoming call at 14400 bps");
    std::string tossed = logLine("05 Jan", "SQSH", "End.  Toss=3, sent=1");
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t inCalls;
        std::uint32_t inMessages;
    };
    // Strings with a NUL inside are built with an explicit length, as a plain literal would end at
    // the NUL. In the last case 36 is the 23 characters before the message plus the 13 of
    // "Incoming call", so the line has 254 characters and its line feed becomes a piece of its
    // own; the event behind it still starts a line, which gives 2 calls.
    const std::vector<Case> cases = {
        {"empty", "", 0, 0},
        {"only CRs", std::string(300000, '\r'), 0, 0},
        {"only Ctrl-Z", std::string(300000, '\x1a'), 0, 0},
        {"only NULs", std::string(300000, '\0'), 0, 0},
        {"only LFs", std::string(300000, '\n'), 0, 0},
        {"CRs do not push a line into pieces", std::string(300000, '\r') + event + tossed, 1, 3},
        {"CRs inside the fields are dropped", "+\r 05\r Jan 09:07:03 X\rEN  Incoming call\r\r\n" + tossed, 1, 3},
        {"NULs are ordinary characters",
         std::string(300, '\0') + "\n" + logLine("05 Jan", "XEN ", std::string("Incoming call\0\0", 15)) +
             logLine(std::string("05\0Jan", 6), "XEN ", "Incoming call"),
         1, 0},
        {"Ctrl-Z right before a line", tossed + "\x1a" + event, 0, 3},
        {"a line of 254 characters then its LF",
         logLine("05 Jan", "XEN ", "Incoming call" + std::string(254 - 36, ' '), "09:07:03", "") + "\n" + event, 2,
         0},
    };
    for (const Case& c : cases) {
        Counts counts = scanBoth(c.bytes);
        EXPECT_EQ(counts.line1.inCalls, c.inCalls) << c.name;
        EXPECT_EQ(counts.tosser.inMessages, c.inMessages) << c.name;
        // In these cases the mailer scan writes one dot for each incoming call and nothing else.
        EXPECT_EQ(counts.shown, std::string(static_cast<std::size_t>(c.inCalls), '.')) << c.name;
    }
}

// ---- The scans through every marking way against the plain reading ----

// Both kinds of lines in one log, with what makes the reading's work hard.
std::vector<std::string> logsForBothScans()
{
    // The lines of 04 Jan and 05 Jun are near misses: each differs from the scanned day in one
    // character and must not count.
    const std::vector<std::string> lines = {
        logLine("05 Jan", "XEN ", "Incoming call at 2400 bps"), logLine("05 Jan", "XEN ", "File request"),
        logLine("05 Jan", "XEN ", "Dialling"),                  logLine("05 Jan", "XEN ", "Calling app"),
        logLine("05 Jan", "XEN ", "FAX receive session"),       logLine("05 Jan", "XEN ", "Errors found"),
        logLine("05 Jan", "XEN ", "   Charge:      12"),        logLine("05 Jan", "XEN ", "   Charge:       7"),
        logLine("05 Jan", "SQSH", "End.  Toss=10, sent=3"),      logLine("04 Jan", "SQSH", "End.  Toss=99, sent=9"),
        logLine("05 Jan", "XEN ", "CONNECT 2400"),               logLine("05 Jun", "XEN ", "Incoming call"),
    };
    std::mt19937 random(5012027u);
    std::vector<std::string> logs;
    for (int log = 0; log < 40; ++log) {
        std::string bytes;
        // From 0 to 399 lines, so a log may also be empty.
        for (std::size_t n = random() % 400; n > 0; --n) {
            std::string line = lines[random() % lines.size()];
            // Of 100 lines about 4 get a carriage return somewhere inside, 2 get 200 to 499 extra
            // characters before their line end, 2 lose the carriage return and 1 loses the line
            // feed, which joins it to the next line. The other 91 stay as they are.
            const auto odd = static_cast<std::uint32_t>(random() % 100);
            if (odd < 4)
                line.insert(random() % line.size(), 1, '\r');
            else if (odd < 6)
                line.insert(line.size() - 2, std::string(200 + random() % 300, 'L'));
            else if (odd < 8)
                line.erase(line.size() - 2, 1); // a lone line feed
            else if (odd == 8)
                line.erase(line.size() - 1); // a lone carriage return
            bytes += line;
        }
        // Logs 0, 7, 14, 21, 28 and 35 end with a Ctrl-Z and an incoming call that must not count.
        if (log % 7 == 0)
            bytes += "\x1a" + lines[0];
        logs.push_back(bytes);
    }
    return logs;
}

using ScansThroughTheReading = testing::ForEveryMarkingWay;
KESTROW_FOR_EVERY_COMPILED_MARKING_WAY(ScansThroughTheReading);

TEST_P(ScansThroughTheReading, CountWhatThePlainReadingGives)
{
    KESTROW_MARKING_WAY_OR_SKIP(way);
    std::size_t logNumber = 0;
    for (const std::string& bytes : logsForBothScans()) {
        // The variant changes the mailer's rule and what its lines count for, so the plain count
        // is made anew for each variant, then held against the three block sizes.
        for (MailerLogVariant variant : {MailerLogVariant::line1, MailerLogVariant::line2}) {
            const testing::PlainCounts expected = testing::countPlainly(bytes, scanDay, variant);
            // The small blocks end in the middle of lines, so a line's marks and text are spread
            // over more than one block.
            for (std::size_t blockSize : {64u, 1000u, 131072u}) {
                TosserTotals tosser;
                testing::MemoryLog tosserLog(bytes, tosserRule(scanDay), way, 0, blockSize);
                scanTosserLines(tosserLog.reading, tosser);
                LineTotals line;
                std::int32_t units = 0;
                std::string shown;
                Output out = captureOutput(shown);
                testing::MemoryLog mailerLog(bytes, mailerRule(scanDay, variant), way, 0, blockSize);
                scanMailerLines(out, mailerLog.reading, variant, line, units);
                flushOutput(out);
                const std::string where = "log " + std::to_string(logNumber) + ", block " + std::to_string(blockSize);
                ASSERT_EQ(tosser.inMessages, expected.tosser.inMessages) << where;
                ASSERT_EQ(tosser.outMessages, expected.tosser.outMessages) << where;
                for (auto counter : {&LineTotals::inCalls, &LineTotals::inRequests, &LineTotals::outCalls,
                                     &LineTotals::inBbs, &LineTotals::inFax, &LineTotals::errors})
                    ASSERT_EQ(line.*counter, expected.line.*counter) << where;
                // The scan's total is signed and the plain count unsigned; the cast compares the
                // two modulo 2 to the 32nd.
                ASSERT_EQ(static_cast<std::uint32_t>(units), expected.units) << where;
                ASSERT_EQ(shown, std::string(expected.dots, '.')) << where;
            }
        }
        ++logNumber;
    }
}

} // namespace
} // namespace kestrow
