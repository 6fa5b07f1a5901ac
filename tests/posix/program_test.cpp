#include "test_support.hpp"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using testing::logLine;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

const std::string& banner = testing::shownBanner;
const std::string& allMissing = testing::shownAllMissing;
const std::string& nothingHappened = testing::shownNothingHappened;

std::string today() { return std::string(testing::todayKey().view()); }
std::string otherDay() { return std::string(testing::otherDayKey().view()); }

TEST(Program, AllLogsMissing)
{
    ScratchFolder folder;
    std::string key = "A";
    ProgramRun run = runProgram(folder.path, &key);
    EXPECT_EQ(run.out, banner + allMissing + nothingHappened);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "");
}

TEST(Program, NothingToday)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(otherDay(), "SQSH", "End.  Toss=12 (4/s), sent=3 (1/s)"));
    folder.write("XENIA1.LOG", logLine(otherDay(), "XEN ", "Incoming call at 14400 bps"));
    folder.write("XENIA2.LOG", logLine(otherDay(), "XEN ", "Incoming call at 14400 bps"));
    std::string key = "A";
    ProgramRun run = runProgram(folder.path, &key);
    EXPECT_EQ(run.out, banner + nothingHappened);
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Program, SentMessagesAndOutgoingCallsAloneAreNothing)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=0 (0/s), sent=45 (1/s)"));
    folder.write("XENIA1.LOG", logLine(today(), "XEN ", "Dialling 0049-123"));
    folder.write("XENIA2.LOG", logLine(today(), "XEN ", "File request 'X.ZIP' processed"));
    std::string key = "A";
    ProgramRun run = runProgram(folder.path, &key);
    EXPECT_EQ(run.out, banner + "." + "." + nothingHappened);
    EXPECT_EQ(run.exitStatus, 1);
}

TEST(Program, IncomingCallOnLineTwoShowsTheReportAndEndsWithTheKey)
{
    ScratchFolder folder;
    testing::writeLineTwoDay(folder);
    std::string key = "A";
    ProgramRun run = runProgram(folder.path, &key);
    std::string reportStart = testing::lineTwoDayUpToTime();
    ASSERT_EQ(run.out.substr(0, reportStart.size()), reportStart);
    EXPECT_EQ(run.out.substr(reportStart.size() + 8), testing::lineTwoDayAfterTime);
    EXPECT_EQ(run.exitStatus, 65);
}

TEST(Program, KeyCodesFromAPipe)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=1, sent=0"));
    struct Case {
        std::string input;
        int status;
        std::string echoed;
    };
    const std::vector<Case> cases = {
        {"A", 65, "A"},
        {" ", 32, " "},
        {"\x1f", 31, ""},
        {"zq", 122, "z"},
        {"\r", 13, ""},
        {"\x1b[A", 27, ""},
        {"\x7f", 127, ""},
        {"\xE1", 225, "\xE1"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        ProgramRun run = runProgram(folder.path, &c.input);
        EXPECT_EQ(run.exitStatus, c.status) << c.input;
        EXPECT_TRUE(run.out.ends_with("  * Units   : 0\n" + c.echoed)) << c.input;
    }
    ProgramRun closedInput = runProgram(folder.path, nullptr);
    EXPECT_EQ(closedInput.exitStatus, 0);
}

} // namespace
} // namespace kestrow
