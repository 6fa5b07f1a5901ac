// KESTROW.COM under DOSBox as a batch file runs it, with standard input and output redirected:
// a table of whole runs, all in one start of DOSBox, each in a folder of its own.
#include "core_support.hpp"
#include "dos_support.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <utility>
#include <vector>

namespace kestrow {
namespace {

using testing::DosDrive;
using testing::logLine;
using testing::withCarriageReturns;

std::string today() { return std::string(testing::todayKey().view()); }
std::string otherDay() { return std::string(testing::otherDayKey().view()); }

// Stands for the time of day in an expected report.
constexpr std::string_view anyTime = "HH:MM:SS";

std::string lineTwoDayLog()
{
    return logLine(today(), "XEN ", "Incoming call at 14400 bps") + logLine(today(), "XEN ", "   Charge:      12") +
           logLine(otherDay(), "XEN ", "Incoming call at 2400 bps");
}

// What the run of a line-2 day writes, the key's echo `echo` at its end.
std::string lineTwoDayShown(std::string_view echo)
{
    std::string after = testing::lineTwoDayAfterTime;
    after.pop_back(); // the echoed A
    return withCarriageReturns(testing::lineTwoDayUpToTime() + std::string(anyTime) + after) + std::string(echo);
}

struct ProgramCase {
    std::string folder; // 8.3, in capitals
    std::string what;
    std::vector<std::pair<std::string, std::string>> logs;
    std::string key;              // the bytes of standard input
    std::string expectedOut;      // anyTime where the report's time stands
    int expectedStatus = -1;
    std::string faults{};         // FAULTS.TXT for KESTFLT.COM; empty: KESTROW.COM runs
    std::string output = "OUT.TXT";
    std::string expectedErr{};    // standard error, as KESTFLT.COM keeps it
};

std::vector<std::pair<std::string, std::string>> lineTwoDay()
{
    return {{"SQUISH.LOG", logLine(otherDay(), "SQSH", "End.  Toss=12, sent=3")},
            {"XENIA1.LOG", ""},
            {"XENIA2.LOG", lineTwoDayLog()}};
}

const std::string banner = withCarriageReturns(testing::shownBanner);
const std::string allMissing = withCarriageReturns(testing::shownAllMissing);
const std::string nothingHappened = testing::shownNothingHappened;

std::vector<ProgramCase> programCases()
{
    const std::string fullDay = lineTwoDayShown("A");
    return {
        {"DAY", "a day's report, the key A echoed", lineTwoDay(), "A", fullDay, 65},
        {"MISSING", "every log missing", {}, "A", banner + allMissing + nothingHappened, 1},
        {"NOSQUISH", "the tosser's log missing",
         {{"XENIA1.LOG", ""}, {"XENIA2.LOG", lineTwoDayLog()}}, "A",
         banner + withCarriageReturns("Konnte Squish.LOG nicht finden :-( \n") + fullDay.substr(banner.size()), 65},
        {"NOXENIA1", "the log of line 1 missing",
         {{"SQUISH.LOG", ""}, {"XENIA2.LOG", lineTwoDayLog()}}, "A",
         banner + withCarriageReturns("Konnte kein XENIA1.LOG fuer mich finden !\n") + fullDay.substr(banner.size()), 65},
        {"NOXENIA2", "the log of line 2 missing",
         {{"SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=4, sent=1")}, {"XENIA1.LOG", ""}}, "A",
         "", 65},
        {"QUIET", "only sent messages and outgoing calls: nothing happened",
         {{"SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=0, sent=5")},
          {"XENIA1.LOG", logLine(today(), "XEN ", "Dialling 0123")},
          {"XENIA2.LOG", logLine(today(), "XEN ", "Dialling 0456")}},
         "A", banner + withCarriageReturns(".") + nothingHappened, 1},
        {"KEYESC", "Esc", lineTwoDay(), "\033", lineTwoDayShown(""), 27},
        {"KEYENTER", "Enter", lineTwoDay(), "\r\n", lineTwoDayShown(""), 13},
        {"KEYSZ", "the sharp s of code page 437", lineTwoDay(), "\xE1", lineTwoDayShown("\xE1"), 225},
        {"KEYNUL", "a zero byte", lineTwoDay(), std::string(1, '\0'), lineTwoDayShown(""), 0},
        {"KEYEND", "the end of the input", lineTwoDay(), "", lineTwoDayShown(""), 0},
        {"CTRLZ", "a Ctrl-Z ends a log",
         {{"SQUISH.LOG", ""},
          {"XENIA1.LOG", ""},
          {"XENIA2.LOG", lineTwoDayLog() + "\x1A" + logLine(today(), "XEN ", "Incoming call at 2400 bps")}},
         "A", fullDay, 65},
        {"LFONLY", "logs with bare line feeds count the same",
         {{"SQUISH.LOG", ""},
          {"XENIA1.LOG", ""},
          {"XENIA2.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps", "09:07:03", "\n") +
                             logLine(today(), "XEN ", "   Charge:      12", "09:07:03", "\n")}},
         "A", fullDay, 65},
        {"TONUL", "the report to NUL", lineTwoDay(), "A", "", 65, "", "NUL"},
    };
}

// The report's time replaced by anyTime, where it has one.
std::string withTimeMasked(std::string shown)
{
    static const std::regex time("(\\*\\*\\* actual time )[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    return std::regex_replace(shown, time, "$1" + std::string(anyTime), std::regex_constants::format_first_only);
}

TEST(DosProgram, EachRunWritesItsBytesAndEndsWithItsStatus)
{
    KESTROW_NEEDS_DOSBOX();
    DosDrive drive;
    const std::vector<ProgramCase> cases = programCases();
    std::vector<std::string> batch;
    for (const ProgramCase& run : cases) {
        drive.folder(run.folder);
        for (const auto& [name, bytes] : run.logs)
            drive.write(run.folder, name, bytes);
        drive.write(run.folder, "KEY.TXT", run.key);
        std::string program = "\\KESTROW.COM";
        if (!run.faults.empty()) {
            drive.write(run.folder, "FAULTS.TXT", run.faults);
            program = "\\KESTFLT.COM";
        }
        for (std::string& line : testing::runInFolder(run.folder, program + " < KEY.TXT > " + run.output))
            batch.push_back(std::move(line));
    }
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, batch, {}, diagnostics)) << diagnostics;
    for (const ProgramCase& run : cases) {
        SCOPED_TRACE(run.folder + ": " + run.what);
        const std::filesystem::path folder = drive.root / run.folder;
        EXPECT_EQ(testing::statusIn(folder), run.expectedStatus);
        if (run.output == "OUT.TXT" && !run.expectedOut.empty()) {
            EXPECT_EQ(withTimeMasked(testing::readFile(folder / "OUT.TXT")), run.expectedOut);
        }
        if (!run.faults.empty()) {
            EXPECT_EQ(testing::readFile(folder / "STDERR.TXT"), run.expectedErr);
        }
    }
}

} // namespace
} // namespace kestrow
