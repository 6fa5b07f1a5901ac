/*
 * Holds the day report to its exact bytes. Each test fills a DayTotals, and report() lets
 * writeDayReport write into a string, with a fixed clock passed as a function so that the result
 * does not depend on when the test runs. One test compares a whole report, the others look for
 * single lines at the limits of times and numbers.
 */
#include "day_report.hpp"

#include "date_key.hpp"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

// The date of these clocks is not shown: the report takes the date key it is given.
LocalTime sevenPastNine() { return {5, 1, 9, 7, 3}; }
LocalTime midnight() { return {5, 1, 0, 0, 0}; }
LocalTime lastSecond() { return {5, 1, 23, 59, 59}; }
LocalTime tenPastTen() { return {5, 1, 10, 10, 10}; }

std::string report(const DayTotals& totals, LocalTime (*clock)())
{
    // Declared before the output that writes into it, so it outlives that output.
    std::string bytes;
    Output out = captureOutput(bytes);
    writeDayReport(out, formatDateKey(5, 1), totals, clock);
    flushOutput(out);
    return bytes;
}

TEST(DayReport, ExampleDayByteForByte)
{
    // Counters not set here must show as 0, so the expected text also relies on DayTotals starting
    // at zero.
    DayTotals totals;
    totals.tosser.inMessages = 12;
    totals.tosser.outMessages = 3;
    totals.line1.inCalls = 4;
    EXPECT_EQ(report(totals, sevenPastNine),
              "\033[2J"
              "\n"
              "KSTRW - Kestrow - v0.60\xE1\n"
              "\n"
              "*** actual date: 05 Jan   *** actual time 09:07:03 ***\n"
              "\n"
              "** Squish.Log ************\n"
              "* In   Msg: 12\n"
              "* Out  Msg: 3\n"
              "\n"
              "** Xenia Line1**  ** Xenia Line2** \n"
              "* In Calls: 4\t  * In Calls: 0\n"
              "* In Reqs : 0\t  * In Reqs : 0\n"
              "* OutCalls: 0\t  * OutCalls: 0\n"
              "* In BBS  : 0\t  * In BBS  : 0\n"
              "* In FAX  : 0\t  * In FAX  : 0\n"
              "* Errors  : 0\t  * Errors  : 0\n"
              "            \t  * Units   : 0\n");
}

TEST(DayReport, TimeTakesTwoDigitsAtTheEdgesOfTheDay)
{
    DayTotals totals;
    EXPECT_NE(report(totals, tenPastTen).find("*** actual time 10:10:10 ***\n"), std::string::npos);
    EXPECT_NE(report(totals, midnight).find("*** actual time 00:00:00 ***\n"), std::string::npos);
    EXPECT_NE(report(totals, lastSecond).find("*** actual time 23:59:59 ***\n"), std::string::npos);
}

TEST(DayReport, NumbersTakeTheirOwnWidthAndSign)
{
    DayTotals totals;
    totals.tosser.inMessages = 4294967295u;
    totals.line1.inRequests = 1234;
    totals.line2.inRequests = -5;
    // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit a 32-bit
    // int and so cannot be negated as one.
    totals.line1.errors = -2147483647 - 1;
    totals.units = -12;
    std::string bytes = report(totals, midnight);
    EXPECT_NE(bytes.find("* In   Msg: 4294967295\n"), std::string::npos);
    EXPECT_NE(bytes.find("* In Reqs : 1234\t  * In Reqs : -5\n"), std::string::npos);
    EXPECT_NE(bytes.find("* Errors  : -2147483648\t  * Errors  : 0\n"), std::string::npos);
    EXPECT_NE(bytes.find("            \t  * Units   : -12\n"), std::string::npos);
}

} // namespace
} // namespace kestrow
