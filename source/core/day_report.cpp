/*
 * Writes the day's totals as a screen of text: clear sequence, title with date and time, tosser
 * counts, then a two-column table of both lines' counters. The table's rows come from a constant
 * array that pairs labels with a counter, and the units total closes the report.
 */
#include "day_report.hpp"

namespace kestrow {

namespace {

struct ReportRow {
    std::string_view leftLabel;
    std::string_view rightLabel;
    // A pointer to member, so one row picks the same counter from line1 and from line2. A new
    // counter needs only a new row and the array's size raised.
    std::int32_t LineTotals::*counter;
};

constexpr std::array<ReportRow, 6> reportRows{{
    {"* In Calls: ", "\t  * In Calls: ", &LineTotals::inCalls},
    {"* In Reqs : ", "\t  * In Reqs : ", &LineTotals::inRequests},
    {"* OutCalls: ", "\t  * OutCalls: ", &LineTotals::outCalls},
    {"* In BBS  : ", "\t  * In BBS  : ", &LineTotals::inBbs},
    {"* In FAX  : ", "\t  * In FAX  : ", &LineTotals::inFax},
    {"* Errors  : ", "\t  * Errors  : ", &LineTotals::errors},
}};

void writeTwoDigits(Output& out, int value)
{
    // Pads 0 to 9 only, so 7 becomes 07; other values, negative ones included, are written as they
    // are.
    if (value >= 0 && value < 10)
        writeText(out, "0");
    writeSigned(out, value);
}

} // namespace

void writeDayReport(Output& out, const DateKey& key, const DayTotals& totals, LocalTime (*readClock)())
{
    writeText(out, "\033[2J");
    if (out.isTerminal)
        writeText(out, "\033[H"); // a VT terminal clears without moving the cursor home
    LocalTime time = readClock();
    writeText(out, "\n");
    writeText(out, "KSTRW - Kestrow - v0.60\xE1\n\n*** actual date: ");
    writeText(out, key.view());
    writeText(out, "   *** actual time ");
    writeTwoDigits(out, time.hour);
    writeText(out, ":");
    writeTwoDigits(out, time.minute);
    writeText(out, ":");
    writeTwoDigits(out, time.second);
    writeText(out, " ***\n\n** Squish.Log ************\n* In   Msg: ");
    writeUnsigned(out, totals.tosser.inMessages);
    writeText(out, "\n* Out  Msg: ");
    writeUnsigned(out, totals.tosser.outMessages);
    writeText(out, "\n\n** Xenia Line1**  ** Xenia Line2** \n");
    for (const ReportRow& row : reportRows) {
        writeText(out, row.leftLabel);
        writeSigned(out, totals.line1.*row.counter);
        writeText(out, row.rightLabel);
        writeSigned(out, totals.line2.*row.counter);
        writeText(out, "\n");
    }
    // Units are one total, not one per line, so blanks fill the left column and the value stands
    // under the right one.
    writeText(out, "            \t  * Units   : ");
    writeSigned(out, totals.units);
    writeText(out, "\n");
}

} // namespace kestrow
