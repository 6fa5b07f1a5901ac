// Faults of a log brought about inside the running program: each is named on standard error,
// while standard output and the exit status stay what they are for the bytes that were read.
#include "reading/log_reading_state.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace kestrow {
namespace {

using testing::Launch;
using testing::launch;
using testing::logLine;
using testing::ProgramRun;
using testing::ScratchFile;
using testing::ScratchFolder;

const std::vector<std::string> logNames = {"SQUISH.LOG", "XENIA1.LOG", "XENIA2.LOG"};

std::string today() { return std::string(testing::todayKey().view()); }

// An incoming call of 64 bytes, so that a block of the log holds whole lines only; in the
// tosser's log, one message tossed in.
std::string callLine(const std::string& logName)
{
    std::string line = logName == "SQUISH.LOG" ? logLine(today(), "SQSH", "End.  Toss=1, sent=0")
                                               : logLine(today(), "XEN ", "Incoming call at 14400 bps");
    line.insert(line.size() - 2, 64 - line.size(), '.');
    return line;
}

// A folder whose mailer log of line 1 (or the log named) holds `bytes` bytes of today's calls
// (or messages tossed in), the other logs empty.
void writeCalls(const ScratchFolder& folder, std::size_t bytes, const std::string& logName = "XENIA1.LOG")
{
    const std::string line = callLine(logName);
    std::string log;
    while (log.size() < bytes)
        log += line;
    log.resize(bytes);
    for (const std::string& name : logNames)
        folder.write(name, name == logName ? log : "");
}

// Standard output with the clock time masked, which differs between two runs.
std::string withoutClock(std::string shown)
{
    const std::string before = "*** actual time ";
    if (std::size_t at = shown.find(before); at != std::string::npos)
        shown.replace(at + before.size(), 8, "hh:mm:ss");
    return shown;
}

struct Outcome {
    std::string out;
    std::string err;
    int exitStatus = -1;
};

Outcome runWithKeyA(const ScratchFolder& folder, const std::string& fault)
{
    ScratchFile key("A");
    ScratchFile out;
    ProgramRun run = launch(folder.path, Launch{.input = key.fd(), .output = out.fd(), .fault = fault});
    return {withoutClock(out.contents()), run.err, run.exitStatus};
}

constexpr std::size_t fourMegabytes = 4 * 1024 * 1024;

TEST(LogFaults, AReadErrorInTheMiddleIsNamedAndWhatWasReadStands)
{
    const std::size_t readable = 3 * logBlockSize;
    for (const std::string name : {"XENIA1.LOG", "SQUISH.LOG"}) {
        ScratchFolder folder;
        writeCalls(folder, fourMegabytes, name);
        Outcome faulty = runWithKeyA(folder, "read-error " + name + " " + std::to_string(readable));

        ScratchFolder asRead;
        writeCalls(asRead, readable, name);
        Outcome sound = runWithKeyA(asRead, "");
        const std::string counted = name == "SQUISH.LOG" ? "* In   Msg: " : "* In Calls: ";
        ASSERT_NE(sound.out.find(counted + std::to_string(readable / 64)), std::string::npos) << sound.out;
        EXPECT_EQ(faulty.out, sound.out) << name;
        EXPECT_EQ(faulty.exitStatus, 65) << name;
        EXPECT_EQ(faulty.err, "Lesefehler in " + name + " nach " + std::to_string(readable) + " Bytes: " +
                                  std::strerror(EIO) + " (Fehler " + std::to_string(EIO) +
                                  "); gezaehlt ist nur, was davor stand.\n");
    }
}

TEST(LogFaults, ALogCutShortWhileItIsReadIsNamedAndWhatWasReadStands)
{
    ScratchFolder folder;
    writeCalls(folder, fourMegabytes);
    // Cut after the first block was read.
    Outcome faulty = runWithKeyA(folder, "shrink XENIA1.LOG 1000");

    ScratchFolder asRead;
    writeCalls(asRead, logBlockSize);
    Outcome sound = runWithKeyA(asRead, "");
    EXPECT_EQ(faulty.out, sound.out);
    EXPECT_EQ(faulty.exitStatus, 65);
    EXPECT_EQ(faulty.err, "XENIA1.LOG wurde beim Lesen kuerzer: nach " + std::to_string(logBlockSize) + " von " +
                              std::to_string(fourMegabytes) +
                              " Bytes war es zu Ende; gezaehlt ist, was bis dahin stand.\n");
}

// A broken machine is no quiet day to the person who reads standard error; to a script it
// stays what it always was.
TEST(LogFaults, NoFreeFileHandleIsNamedForEachLog)
{
    ScratchFolder folder;
    writeCalls(folder, 64 * 10);
    std::string refused;
    for (const std::string& name : logNames)
        refused += "Kestrow konnte " + name + " nicht oeffnen: keine freie Dateikennung (zu viele offene Dateien).\n";

    Outcome faulty = runWithKeyA(folder, "no-free-handle");
    EXPECT_EQ(faulty.out, testing::shownBanner + testing::shownAllMissing + testing::shownNothingHappened);
    EXPECT_EQ(faulty.exitStatus, 1);
    EXPECT_EQ(faulty.err, refused);

    // When the output fails too, the logs' sentences come first, then the output's.
    ScratchFile key("A");
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ProgramRun unwritten = launch(folder.path, Launch{.input = key.fd(), .output = full, .fault = "no-free-handle"});
    ::close(full);
    EXPECT_EQ(unwritten.exitStatus, 2);
    EXPECT_EQ(unwritten.err, refused + "Kestrow konnte die Ausgabe nicht schreiben: kein Platz mehr auf dem "
                                       "Datentraeger.\n");
}

// Each log is closed after its scan: one free file handle reads all three, as under `ulimit -n 4`.
TEST(LogFaults, OneFreeFileHandleReadsEveryLog)
{
    ScratchFolder folder;
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=5, sent=1"));
    folder.write("XENIA1.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
    folder.write("XENIA2.LOG", logLine(today(), "XEN ", "Incoming call at 2400 bps"));
    Outcome sound = runWithKeyA(folder, "");
    ASSERT_NE(sound.out.find("* In Calls: 1\t  * In Calls: 1\n"), std::string::npos) << sound.out;
    ASSERT_NE(sound.out.find("* In   Msg: 5\n"), std::string::npos) << sound.out;
    Outcome limited = runWithKeyA(folder, "one-free-handle");
    EXPECT_EQ(limited.out, sound.out);
    EXPECT_EQ(limited.err, "");
    EXPECT_EQ(limited.exitStatus, 65);
}

// A read or a write that a signal interrupts is done again: the logs, the output, the sentence
// on standard error and the key are as without the signal.
TEST(LogFaults, InterruptedReadsAndWritesAreDoneAgain)
{
    ScratchFolder folder;
    writeCalls(folder, 3 * logBlockSize + 64 * 7);
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=5, sent=1"));
    std::filesystem::remove(folder.path / "XENIA2.LOG");
    std::filesystem::create_directory(folder.path / "XENIA2.LOG");
    Outcome sound = runWithKeyA(folder, "");
    ASSERT_TRUE(sound.out.ends_with("A")) << sound.out;
    ASSERT_EQ(sound.err, "Kestrow konnte XENIA2.LOG nicht oeffnen: es ist ein Ordner.\n");
    Outcome interrupted = runWithKeyA(folder, "interrupted");
    EXPECT_EQ(interrupted.out, sound.out);
    EXPECT_EQ(interrupted.err, sound.err);
    EXPECT_EQ(interrupted.exitStatus, 65);
}

// A write to standard output that would block (a full pipe, left non-blocking) is no failure:
// the program waits until the output takes more, and everything arrives.
TEST(LogFaults, WritesThatWouldBlockAreDoneOnceTheOutputTakesMore)
{
    ScratchFolder folder;
    writeCalls(folder, 3 * logBlockSize + 64 * 7);
    folder.write("SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=5, sent=1"));
    Outcome sound = runWithKeyA(folder, "");
    ASSERT_TRUE(sound.out.ends_with("A")) << sound.out;
    Outcome blocked = runWithKeyA(folder, "would-block");
    EXPECT_EQ(blocked.out, sound.out);
    EXPECT_EQ(blocked.err, "");
    EXPECT_EQ(blocked.exitStatus, 65);
}

// The sentences about a log go to standard error once, also when the echo of the key, after
// them, cannot be written.
TEST(LogFaults, TheSentencesAboutALogStandOnceWhenTheEchoFails)
{
    ScratchFolder folder;
    folder.write("XENIA1.LOG", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
    std::filesystem::create_directory(folder.path / "XENIA2.LOG");
    const std::string sentence = "Kestrow konnte XENIA2.LOG nicht oeffnen: es ist ein Ordner.\n";
    Outcome sound = runWithKeyA(folder, "");
    ASSERT_TRUE(sound.out.ends_with("* Units   : 0\nA")) << sound.out;
    ASSERT_EQ(sound.err, sentence);
    Outcome unechoed =
        runWithKeyA(folder, "write-error " + std::to_string(EIO) + " " + std::to_string(sound.out.size() - 1));
    EXPECT_EQ(unechoed.out, sound.out.substr(0, sound.out.size() - 1));
    EXPECT_EQ(unechoed.err, sentence + "Kestrow konnte die Ausgabe nicht schreiben: Ein-/Ausgabefehler.\n");
    EXPECT_EQ(unechoed.exitStatus, 2);
}

} // namespace
} // namespace kestrow
