// kestrow.exe as a batch file starts it: pipes and files, no console.
#include "child_process.hpp"
#include "core_support.hpp"
#include "date_key.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace kestrow {
namespace {

using testing::ChildLaunch;
using testing::ChildRun;
using testing::logLine;
using testing::OutputTo;
using testing::runKestrow;
using testing::ScratchFolder;

const std::string& banner = testing::shownBanner;
const std::string& allMissing = testing::shownAllMissing;
const std::string& nothingHappened = testing::shownNothingHappened;

std::string today() { return std::string(testing::todayKey().view()); }

// What the program writes on Windows of text that other systems get as it stands: each line
// feed after a carriage return.
std::string onWindows(std::string_view text)
{
    std::string lines;
    for (char byte : text) {
        if (byte == '\n')
            lines += '\r';
        lines += byte;
    }
    return lines;
}

// Every line feed comes right after a carriage return, and every carriage return right before
// a line feed: none missing, none doubled, none alone.
::testing::AssertionResult endsEveryLineWithCrLf(std::string_view bytes)
{
    std::size_t lineFeeds = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') {
            ++lineFeeds;
            if (at == 0 || bytes[at - 1] != '\r')
                return ::testing::AssertionFailure() << "a line feed without a carriage return at byte " << at;
        }
        if (bytes[at] == '\r' && (at + 1 == bytes.size() || bytes[at + 1] != '\n'))
            return ::testing::AssertionFailure() << "a carriage return without a line feed at byte " << at;
    }
    if (lineFeeds == 0)
        return ::testing::AssertionFailure() << "no line end at all";
    return ::testing::AssertionSuccess() << lineFeeds << " line ends";
}

ChildRun runWithKey(const ScratchFolder& folder, std::string key)
{
    return runKestrow(folder.path, ChildLaunch{std::move(key), OutputTo::pipe});
}

TEST(WindowsProgram, AllLogsMissing)
{
    ScratchFolder folder;
    ChildRun run = runWithKey(folder, "A");
    EXPECT_EQ(run.out, onWindows(banner + allMissing + nothingHappened));
    EXPECT_EQ(run.exitStatus, 1u);
    EXPECT_EQ(run.err, "");
}

TEST(WindowsProgram, AFolderNamedLikeALogIsAMissingLog)
{
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "SQUISH.LOG");
    folder.write("XENIA1.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
    ChildRun run = runWithKey(folder, "A");
    ASSERT_TRUE(run.out.starts_with(onWindows(banner + "Konnte Squish.LOG nicht finden :-( \n.Konnte kein XENIA2.LOG")))
        << run.out;
    EXPECT_EQ(run.exitStatus, 65u);
    EXPECT_EQ(run.err, "Kestrow konnte SQUISH.LOG nicht oeffnen: es ist ein Ordner.\r\n");
}

// A log another program opened without sharing it: standard output says what it says of a
// missing log, standard error says why.
TEST(WindowsProgram, ALogLockedByAnotherProgramIsNamed)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=1, sent=0"));
    folder.write("XENIA1.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
    HANDLE holder = ::CreateFileW((folder.path / "XENIA1.LOG").wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ChildRun run = runWithKey(folder, "A");
    ::CloseHandle(holder);
    EXPECT_TRUE(run.out.starts_with(onWindows(banner + "Konnte kein XENIA1.LOG fuer mich finden !\n"
                                                       "Konnte kein XENIA2.LOG fuer mich finden !\n\033[2J")))
        << run.out;
    EXPECT_EQ(run.exitStatus, 65u);
    EXPECT_EQ(run.err, "Kestrow konnte XENIA1.LOG nicht oeffnen: ein anderes Programm haelt es gesperrt.\r\n");
}

// Whether a read of a locked part of the file through a handle of its own fails, as Windows has it.
bool lockedRangeRefusesReading(const std::filesystem::path& path, DWORD lockedFrom)
{
    HANDLE reader = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    char byte = 0;
    DWORD got = 0;
    ::SetFilePointer(reader, static_cast<LONG>(lockedFrom), nullptr, FILE_BEGIN);
    const bool refused = ::ReadFile(reader, &byte, 1, &got, nullptr) == 0;
    ::CloseHandle(reader);
    return refused;
}

// Another program locked the log from its second block on: the reading stops there, what was
// read counts, and standard error names the failed read.
TEST(WindowsProgram, AReadThatFailsIsNamedAndWhatWasReadStands)
{
    constexpr DWORD blockSize = 128 * 1024;
    ScratchFolder folder;
    std::string line = logLine(today(), "XEN ", "Incoming call at 14400 bps");
    line.insert(line.size() - 2, 64 - line.size(), '.');
    std::string log;
    while (log.size() < 4 * blockSize)
        log += line;
    folder.write("XENIA1.LOG", log);
    HANDLE holder = ::CreateFileW((folder.path / "XENIA1.LOG").wstring().c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED from{};
    from.Offset = blockSize;
    ASSERT_NE(::LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, blockSize, 0, &from), 0);
    if (!lockedRangeRefusesReading(folder.path / "XENIA1.LOG", blockSize)) {
        ::CloseHandle(holder);
        GTEST_SKIP() << "a locked part of a file is read here as if it were not locked (Wine does not hold "
                        "reads to locks): the failed read is tested in the reading of the log alone";
    }
    ChildRun run = runWithKey(folder, "A");
    ::UnlockFileEx(holder, 0, blockSize, 0, &from);
    ::CloseHandle(holder);
    EXPECT_EQ(run.exitStatus, 65u);
    EXPECT_NE(run.out.find(std::string(blockSize / 64, '.') + "Konnte kein XENIA2.LOG"), std::string::npos);
    EXPECT_NE(run.out.find("* In Calls: " + std::to_string(blockSize / 64) + "\t"), std::string::npos) << run.out;
    EXPECT_TRUE(run.err.starts_with("Lesefehler in XENIA1.LOG nach " + std::to_string(blockSize) + " Bytes: "))
        << run.err;
    EXPECT_TRUE(run.err.ends_with(" (Fehler " + std::to_string(ERROR_LOCK_VIOLATION) +
                                  "); gezaehlt ist nur, was davor stand.\r\n"))
        << run.err;
}

TEST(WindowsProgram, ALogHeldOpenByTheMailerIsRead)
{
    ScratchFolder folder;
    // As a mailer holds it that renames or deletes it at will, sharing it every way.
    HANDLE mailer = ::CreateFileW((folder.path / "XENIA1.LOG").wstring().c_str(), GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(mailer, INVALID_HANDLE_VALUE);
    std::string lines = logLine(today(), "XEN ", "Incoming call at 14400 bps") + logLine(today(), "XEN ", "Error");
    DWORD written = 0;
    ::WriteFile(mailer, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr);
    ChildRun run = runWithKey(folder, "A");
    ::CloseHandle(mailer);
    EXPECT_TRUE(run.out.starts_with(onWindows(banner + "Konnte Squish.LOG nicht finden :-( \n.Konnte kein XENIA2.LOG")))
        << run.out;
    EXPECT_NE(run.out.find("* In Calls: 1\t  * In Calls: 0\r\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("* Errors  : 1\t  * Errors  : 0\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.exitStatus, 65u);
}

std::string clockText(const SYSTEMTIME& time)
{
    char text[9];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned{time.wHour}, unsigned{time.wMinute},
                  unsigned{time.wSecond});
    return text;
}

TEST(WindowsProgram, APipeGetsExactlyTheProgramsBytes)
{
    ScratchFolder folder;
    testing::writeLineTwoDay(folder);
    SYSTEMTIME before{};
    ::GetLocalTime(&before);
    // Where the minute equals the second, the two swapped would look right.
    while (before.wMinute == before.wSecond) {
        ::Sleep(100);
        ::GetLocalTime(&before);
    }
    ChildRun run = runWithKey(folder, "A");
    SYSTEMTIME after{};
    ::GetLocalTime(&after);
    // The date the tests write their logs with is the system's.
    EXPECT_EQ(testing::todayKey().view(), formatDateKey(before.wDay, before.wMonth).view());
    // No cursor sequence: the same bytes as on any other system, but for each line's CR LF.
    std::string reportStart = onWindows(testing::lineTwoDayUpToTime());
    ASSERT_EQ(run.out.substr(0, reportStart.size()), reportStart);
    // The time of the report lies between the clock's readings before and after the run (a
    // minute and second swapped would be off by 59 seconds at least), unless midnight came between.
    const std::string shownTime = run.out.substr(reportStart.size(), 8);
    if (after.wDay == before.wDay) {
        EXPECT_LE(clockText(before), shownTime);
        EXPECT_LE(shownTime, clockText(after));
    }
    EXPECT_EQ(run.out.substr(reportStart.size() + 8), onWindows(testing::lineTwoDayAfterTime));
    EXPECT_EQ(run.exitStatus, 65u);
    EXPECT_EQ(run.err, "");
}

// Notepad before Windows 10 1809 and the mailbox's DOS programs see a line only where it ends
// in CR LF: so ends every line a pipe or a file gets, and every sentence on standard error.
// Taken out again, the carriage returns leave the bytes of every other system.
TEST(WindowsProgram, EveryLineEndsInCarriageReturnAndLineFeed)
{
    ScratchFolder quiet;
    ScratchFolder lineTwo;
    testing::writeLineTwoDay(lineTwo);
    ScratchFolder faulty;
    std::filesystem::create_directory(faulty.path / "SQUISH.LOG");
    faulty.write("XENIA2.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
    for (OutputTo output : {OutputTo::pipe, OutputTo::file}) {
        const char* to = output == OutputTo::pipe ? "a pipe" : "a file";
        ChildRun nothing = runKestrow(quiet.path, ChildLaunch{"A", output});
        EXPECT_TRUE(endsEveryLineWithCrLf(nothing.out)) << to << ": " << nothing.out;
        EXPECT_EQ(nothing.out, onWindows(banner + allMissing + nothingHappened)) << to;
        EXPECT_EQ(nothing.exitStatus, 1u) << to;

        ChildRun report = runKestrow(lineTwo.path, ChildLaunch{"A", output});
        EXPECT_TRUE(endsEveryLineWithCrLf(report.out)) << to << ": " << report.out;
        EXPECT_TRUE(report.out.starts_with(onWindows(testing::lineTwoDayUpToTime()))) << to << ": " << report.out;
        EXPECT_TRUE(report.out.ends_with(onWindows(testing::lineTwoDayAfterTime))) << to << ": " << report.out;
        EXPECT_EQ(report.exitStatus, 65u) << to;

        ChildRun noted = runKestrow(faulty.path, ChildLaunch{"A", output});
        EXPECT_TRUE(endsEveryLineWithCrLf(noted.out)) << to << ": " << noted.out;
        EXPECT_TRUE(endsEveryLineWithCrLf(noted.err)) << to << ": " << noted.err;
        EXPECT_EQ(noted.err, "Kestrow konnte SQUISH.LOG nicht oeffnen: es ist ein Ordner.\r\n") << to;
        EXPECT_EQ(noted.exitStatus, 65u) << to;
    }
    // The sentence of a failed output, when nothing of the report could be written.
    ChildRun failed = runKestrow(lineTwo.path, ChildLaunch{"A", OutputTo::readOnlyFile});
    EXPECT_TRUE(endsEveryLineWithCrLf(failed.err)) << failed.err;
    EXPECT_EQ(failed.exitStatus, 2u);
}

TEST(WindowsProgram, TheKeyIsOneByteOfStandardInput)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=1, sent=0"));
    struct Case {
        std::string input;
        unsigned long status;
        std::string echoed;
    };
    const std::vector<Case> cases = {
        {"A", 65, "A"},   {" ", 32, " "},     {"zq", 122, "z"},  {"\r", 13, ""},          {"\r\n", 13, ""},
        {"\x1b[A", 27, ""}, {"\x7f", 127, ""},  {"\xE1", 225, "\xE1"}, {"\x01", 1, ""},
        {"\x02", 2, ""},    {"\x1a", 26, ""},   {"", 0, ""},
    };
    for (const Case& c : cases) {
        ChildRun run = runWithKey(folder, c.input);
        EXPECT_EQ(run.exitStatus, c.status) << c.input;
        EXPECT_TRUE(run.out.ends_with("  * Units   : 0\r\n" + c.echoed)) << c.input;
    }
    ChildRun noInput = runKestrow(folder.path, ChildLaunch{std::nullopt, OutputTo::pipe});
    EXPECT_EQ(noInput.exitStatus, 0u);
}

TEST(WindowsProgram, OutputThatCannotBeWrittenEndsWithStatusTwoAndASentence)
{
    struct Case {
        OutputTo output;
        std::string sentence;
    };
    const std::vector<Case> cases = {
        {OutputTo::nothing,
         "Kestrow konnte die Ausgabe nicht schreiben: die Standardausgabe ist nicht zum Schreiben offen.\r\n"},
        {OutputTo::readerGone, "Kestrow konnte die Ausgabe nicht schreiben: niemand liest sie mehr.\r\n"},
        {OutputTo::readerGoneAtKeyWait, "Kestrow konnte die Ausgabe nicht schreiben: niemand liest sie mehr.\r\n"},
        {OutputTo::readOnlyFile,
         "Kestrow konnte die Ausgabe nicht schreiben: die Standardausgabe ist nicht zum Schreiben offen.\r\n"},
    };
    for (bool traffic : {false, true}) {
        ScratchFolder folder;
        if (traffic)
            testing::writeLineTwoDay(folder);
        for (const Case& c : cases) {
            // A reader that goes at the key wait needs a report to wait under.
            if (!traffic && c.output == OutputTo::readerGoneAtKeyWait)
                continue;
            // A key waits in the input: the program must end before it would read it (or,
            // where the reader goes at the key wait, fail to echo it).
            ChildRun run = runKestrow(folder.path, ChildLaunch{"A", c.output});
            EXPECT_EQ(run.exitStatus, 2u) << static_cast<int>(c.output) << " traffic " << traffic;
            EXPECT_EQ(run.err, c.sentence) << static_cast<int>(c.output) << " traffic " << traffic;
            EXPECT_FALSE(run.timedOut);
        }
    }
}

// Windows gives no disk that is always full; under Wine, Linux's /dev/full is one.
TEST(WindowsProgram, OutputWithNoSpaceLeftIsSaid)
{
    if (!testing::fullDeviceIsThere())
        GTEST_SKIP() << "no device here whose every write finds no space (Wine shows Linux's /dev/full as "
                        "Z:\\dev\\full)";
    ScratchFolder folder;
    testing::writeLineTwoDay(folder);
    ChildRun run = runKestrow(folder.path, ChildLaunch{"A", OutputTo::fullDevice});
    EXPECT_EQ(run.exitStatus, 2u);
    EXPECT_EQ(run.err, "Kestrow konnte die Ausgabe nicht schreiben: kein Platz mehr auf dem Datentraeger.\r\n");
}

} // namespace
} // namespace kestrow
