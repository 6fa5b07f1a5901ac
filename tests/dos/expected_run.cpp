/*
 * Predicts the output and exit status of a run from its three logs. countPlainly supplies the
 * day's counts; expectedRun lays out the banner, a complaint for each absent log or progress dots
 * for the line logs, and then either the notice of an empty day or the report. The text is built
 * with bare LF and converted once on return.
 */
#include "expected_run.hpp"

#include "core_support.hpp"
#include "dos_support.hpp"
#include "plain_counts.hpp"

#include <regex>

namespace kestrow::testing {

std::string withTimeMasked(std::string shown)
{
    static const std::regex time("(\\*\\*\\* actual time )[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    // The replacement reads "$1HH:MM:SS"; an anyTime starting with a digit could be taken as part
    // of the group number.
    return std::regex_replace(shown, time, "$1" + std::string(anyTime), std::regex_constants::format_first_only);
}

namespace {

// The report as the manual shows it, written out here from the counts rather than by the
// program's own code.
std::string reportOf(const TosserTotals& tosser, const LineTotals& line1, const LineTotals& line2,
                     std::uint32_t units)
{
    std::string report = "\033[2J\nKSTRW - Kestrow - v0.60\xE1\n\n*** actual date: " +
                         std::string(todayKey().view()) + "   *** actual time " + std::string(anyTime) +
                         " ***\n\n** Squish.Log ************\n* In   Msg: " + std::to_string(tosser.inMessages) +
                         "\n* Out  Msg: " + std::to_string(tosser.outMessages) +
                         "\n\n** Xenia Line1**  ** Xenia Line2** \n";
    struct Row {
        const char* label;
        std::int32_t LineTotals::*counter;
    };
    const Row rows[] = {{"* In Calls: ", &LineTotals::inCalls}, {"* In Reqs : ", &LineTotals::inRequests},
                        {"* OutCalls: ", &LineTotals::outCalls}, {"* In BBS  : ", &LineTotals::inBbs},
                        {"* In FAX  : ", &LineTotals::inFax},    {"* Errors  : ", &LineTotals::errors}};
    for (const Row& row : rows)
        report += row.label + std::to_string(line1.*row.counter) + "\t  " + row.label +
                  std::to_string(line2.*row.counter) + "\n";
    // Printed as a signed 32-bit number: a count of 4294967295 shows as -1.
    report += "            \t  * Units   : " + std::to_string(static_cast<std::int32_t>(units)) + "\n";
    return report;
}

} // namespace

ExpectedRun expectedRun(const DayLogs& logs, unsigned char key)
{
    const DateKey day = todayKey();
    std::string out = shownBanner;
    TosserTotals tosser;
    LineTotals line1;
    LineTotals line2;
    std::uint32_t units = 0;
    // This log adds no dots, and only the tosser totals of its count are kept.
    if (logs.squish)
        tosser = countPlainly(*logs.squish, day, MailerLogVariant::line1).tosser;
    else
        out += "Konnte Squish.LOG nicht finden :-( \n";
    if (logs.xenia1) {
        const PlainCounts counts = countPlainly(*logs.xenia1, day, MailerLogVariant::line1);
        line1 = counts.line;
        out.append(counts.dots, '.');
    } else {
        out += "Konnte kein XENIA1.LOG fuer mich finden !\n";
    }
    if (logs.xenia2) {
        const PlainCounts counts = countPlainly(*logs.xenia2, day, MailerLogVariant::line2);
        line2 = counts.line;
        units = counts.units;
        out.append(counts.dots, '.');
    } else {
        out += "Konnte kein XENIA2.LOG fuer mich finden !\n";
    }
    // Only incoming traffic counts: a day with five outgoing calls and none of these still ends
    // here, with status 1 and the key unused.
    if (tosser.inMessages == 0 && line1.inCalls == 0 && line2.inCalls == 0)
        return {withCarriageReturns(out + shownNothingHappened), 1};
    out += reportOf(tosser, line1, line2, units);
    // Control keys show nothing but still become the status: Escape gives 27, while A is echoed
    // and gives 65.
    if (key >= 32 && key != 127)
        out += static_cast<char>(key);
    return {withCarriageReturns(out), key};
}

} // namespace kestrow::testing
