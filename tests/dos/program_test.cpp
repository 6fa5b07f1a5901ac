// KESTROW.COM under DOSBox as a batch file runs it, with standard input and output redirected:
// a table of whole runs, all in one start of DOSBox, each in a folder of its own, on DOSBox as
// it comes and on a 386 under DOS 3.30. The runs that need a fault DOS does not give on demand,
// or standard error, run KESTFLT.COM (fault_dos_calls.cpp).
#include "core_support.hpp"
#include "dos_support.hpp"
#include "expected_run.hpp"
#include "made_logs.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

#include <utility>
#include <vector>

namespace kestrow {
namespace {

using testing::anyTime;
using testing::DayLogs;
using testing::DosDrive;
using testing::expectedRun;
using testing::logLine;
using testing::withCarriageReturns;

std::string today() { return std::string(testing::todayKey().view()); }
std::string otherDay() { return std::string(testing::otherDayKey().view()); }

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

using Logs = std::vector<std::pair<std::string, std::string>>;

struct ProgramCase {
    std::string folder; // 8.3, in capitals
    std::string what;
    Logs logs;
    std::string key;         // the bytes of standard input
    std::string expectedOut; // anyTime where the report's time stands
    int expectedStatus = -1;
    std::string faults{};       // FAULTS.TXT
    std::string expectedErr{};  // standard error, line ends LF
    std::vector<std::string> folders{}; // made in the run's folder, as a log's name
    std::string output = "OUT.TXT";

    // KESTFLT.COM runs where a fault is asked for or standard error is to be read.
    bool withFaults() const { return !faults.empty() || !expectedErr.empty(); }
};

Logs lineTwoDay()
{
    return {{"SQUISH.LOG", logLine(otherDay(), "SQSH", "End.  Toss=12, sent=3")},
            {"XENIA1.LOG", ""},
            {"XENIA2.LOG", lineTwoDayLog()}};
}

const std::string banner = withCarriageReturns(testing::shownBanner);
const std::string allMissing = withCarriageReturns(testing::shownAllMissing);
const std::string nothingHappened = testing::shownNothingHappened;

// Whole runs, as a user has them.
std::vector<ProgramCase> ordinaryCases()
{
    const std::string fullDay = lineTwoDayShown("A");
    const std::string squishOfSample = testing::sampleLog("SQUISH.LOG");
    const std::string xenia1OfSample = testing::sampleLog("XENIA1.LOG");
    const std::string xenia2OfSample = testing::sampleLog("XENIA2.LOG");
    const testing::ExpectedRun sample = expectedRun({squishOfSample, xenia1OfSample, xenia2OfSample}, 'A');
    const testing::ExpectedRun noXenia2 =
        expectedRun({logLine(today(), "SQSH", "End.  Toss=4, sent=1"), "", std::nullopt}, 'A');
    // Past 64 KiB, where a 16-bit count of the bytes read would wrap, and over many of the
    // program's blocks of 4 KiB: only the last lines are today's.
    const std::string history = testing::otherDaysHistory(70'000);
    // A busy day of a log rotated daily: more dots than the output holds back before it writes
    // them (8 KiB), so that they go out in several writes.
    std::string busyDay;
    for (int call = 0; call < 10'000; ++call) {
        const std::string message = call % 3 == 0 ? "Dialling 0049-" + std::to_string(call * 7)
                                                  : "Incoming call at " + std::to_string(2400 << call % 3) + " bps";
        busyDay += logLine(today(), "XEN ", message);
    }
    const testing::ExpectedRun busy = expectedRun({"", busyDay, ""}, 'A');
    return {
        {"DAY", "a day's report, the key A echoed", lineTwoDay(), "A", fullDay, 65},
        {"SAMPLE", "the sample day",
         {{"SQUISH.LOG", squishOfSample}, {"XENIA1.LOG", xenia1OfSample}, {"XENIA2.LOG", xenia2OfSample}}, "A",
         sample.out, sample.status},
        {"MISSING", "every log missing", {}, "A", banner + allMissing + nothingHappened, 1},
        {"NOSQUISH", "the tosser's log missing",
         {{"XENIA1.LOG", ""}, {"XENIA2.LOG", lineTwoDayLog()}}, "A",
         banner + withCarriageReturns("Konnte Squish.LOG nicht finden :-( \n") + fullDay.substr(banner.size()), 65},
        {"NOXENIA1", "the log of line 1 missing",
         {{"SQUISH.LOG", ""}, {"XENIA2.LOG", lineTwoDayLog()}}, "A",
         banner + withCarriageReturns("Konnte kein XENIA1.LOG fuer mich finden !\n") + fullDay.substr(banner.size()), 65},
        {"NOXENIA2", "the log of line 2 missing",
         {{"SQUISH.LOG", logLine(today(), "SQSH", "End.  Toss=4, sent=1")}, {"XENIA1.LOG", ""}}, "A",
         noXenia2.out, noXenia2.status},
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
        {"TONUL", "the report to NUL", lineTwoDay(), "A", "", 65, "", "", {}, "NUL"},
        {"MANYDOTS", "a day of 10,000 calls on line 1",
         {{"SQUISH.LOG", ""}, {"XENIA1.LOG", busyDay}, {"XENIA2.LOG", ""}}, "A", busy.out, busy.status},
        {"BIG64K", "logs over 64 KiB of other days, the day's lines at the end",
         {{"SQUISH.LOG", history}, {"XENIA1.LOG", ""}, {"XENIA2.LOG", history + lineTwoDayLog()}}, "A", fullDay, 65},
    };
}

// A log that cannot be opened or read whole: the sentence on standard error under the report,
// the counts of what was read, standard output and the status as they are.
std::vector<ProgramCase> logFaultCases()
{
    const std::string fullDay = lineTwoDayShown("A");
    const std::string squish = logLine(today(), "SQSH", "End.  Toss=7, sent=2");
    const std::string xenia1 = logLine(today(), "XEN ", "Incoming call at 2400 bps") +
                               logLine(today(), "XEN ", "Dialling 0049-6151-123456");
    const std::string xenia2 = lineTwoDayLog();
    auto logs = [&] { return Logs{{"SQUISH.LOG", squish}, {"XENIA1.LOG", xenia1}, {"XENIA2.LOG", xenia2}}; };
    auto without = [&](int absent) {
        DayLogs seen{squish, xenia1, xenia2};
        (absent == 0 ? seen.squish : absent == 1 ? seen.xenia1 : seen.xenia2).reset();
        return expectedRun(seen, 'A');
    };
    const testing::ExpectedRun noSquish = without(0);
    const testing::ExpectedRun noXenia1 = without(1);
    const testing::ExpectedRun noXenia2 = without(2);

    // A read error past 64 KiB, after 17 reads of 4 KiB: the lines up to it count, one of the
    // day cut short where the read ended among them.
    const std::string longLine2 = testing::todayAmongOtherDays(100'000, 13);
    const testing::ExpectedRun readUpTo69632 = expectedRun({squish, xenia1, longLine2.substr(0, 69'632)}, 'A');
    // A log that ends early, after two reads.
    const std::string shortLine1 = testing::todayAmongOtherDays(20'000, 7);
    const testing::ExpectedRun shrankAt8192 = expectedRun({squish, shortLine1.substr(0, 8192), xenia2}, 'A');
    const testing::ExpectedRun both = expectedRun({std::nullopt, xenia1, longLine2.substr(0, 69'632)}, 'A');
    const testing::ExpectedRun nothingOfLine1 = expectedRun({squish, std::string(), xenia2}, 'A');
    return {
        // "#" names no fault: the fault build runs only to keep standard error.
        {"MISSERR", "missing logs: their sentences on standard output, nothing on standard error", {}, "A",
         banner + allMissing + nothingHappened, 1, "# no fault\n", ""},
        {"CTRLC", "Ctrl-C met while the first log is read: the program ends at once with 3", logs(), "A", banner, 3,
         "break\n"},
        {"CRITICAL", "a critical error in a log: the read fails, nobody is asked \"Abort, Retry, Fail?\"", logs(), "A",
         nothingOfLine1.out, nothingOfLine1.status, "critical XENIA1.LOG\n",
         "Lesefehler in XENIA1.LOG nach 0 Bytes: Kritischer Fehler, abgebrochen (Fehler 83); gezaehlt ist nur, was "
         "davor stand.\n"},
        {"READERR", "a read error in a log over 64 KiB",
         {{"SQUISH.LOG", squish}, {"XENIA1.LOG", xenia1}, {"XENIA2.LOG", longLine2}}, "A", readUpTo69632.out,
         readUpTo69632.status, "read XENIA2.LOG 69632 30\n",
         "Lesefehler in XENIA2.LOG nach 69632 Bytes: Lesefehler (Fehler 30); gezaehlt ist nur, was davor stand.\n"},
        {"SHRANK", "a log that ends before its size",
         {{"SQUISH.LOG", squish}, {"XENIA1.LOG", shortLine1}, {"XENIA2.LOG", xenia2}}, "A", shrankAt8192.out,
         shrankAt8192.status, "read XENIA1.LOG 10000 0\n",
         "XENIA1.LOG wurde beim Lesen kuerzer: nach 8192 von " + std::to_string(shortLine1.size()) +
             " Bytes war es zu Ende; gezaehlt ist, was bis dahin stand.\n"},
        {"DENIED", "opening refused: access denied", logs(), "A", noSquish.out, noSquish.status,
         "open SQUISH.LOG 5\n", "Kestrow konnte SQUISH.LOG nicht oeffnen: keine Berechtigung.\n"},
        {"HANDLES", "opening refused: too many open files", logs(), "A", noXenia1.out, noXenia1.status,
         "open XENIA1.LOG 4\n",
         "Kestrow konnte XENIA1.LOG nicht oeffnen: keine freie Dateikennung (zu viele offene Dateien).\n"},
        {"SHARING", "opening refused: a sharing violation", logs(), "A", noXenia2.out, noXenia2.status,
         "open XENIA2.LOG 32\n", "Kestrow konnte XENIA2.LOG nicht oeffnen: ein anderes Programm haelt es gesperrt.\n"},
        {"LOCKED", "opening refused: a lock violation", logs(), "A", noXenia2.out, noXenia2.status,
         "open XENIA2.LOG 33\n", "Kestrow konnte XENIA2.LOG nicht oeffnen: ein anderes Programm haelt es gesperrt.\n"},
        {"DEVICE", "a device under a log's name", logs(), "A", noXenia1.out, noXenia1.status, "device XENIA1.LOG\n",
         "Kestrow konnte XENIA1.LOG nicht oeffnen: es ist ein Geraet.\n"},
        {"ONEHNDL", "one file handle free: each log is closed before the next is opened", logs(), "A",
         expectedRun({squish, xenia1, xenia2}, 'A').out, 65, "handles 1\n", ""},
        {"SEEKERR", "the size of a log not to be had: the log refused", logs(), "A", noXenia1.out,
         noXenia1.status, "seek XENIA1.LOG 25\n",
         "Kestrow konnte XENIA1.LOG nicht oeffnen: Suchfehler (Fehler 25).\n"},
        {"UNKNOWN", "opening refused with an error code DOS has no words for", logs(), "A", noSquish.out,
         noSquish.status, "open SQUISH.LOG 99\n",
         "Kestrow konnte SQUISH.LOG nicht oeffnen: Unbekannter DOS-Fehler (Fehler 99).\n"},
        {"CRCERROR", "opening refused with an error code DOS has words for", logs(), "A", noSquish.out,
         noSquish.status, "open SQUISH.LOG 23\n",
         "Kestrow konnte SQUISH.LOG nicht oeffnen: Datenfehler (CRC) (Fehler 23).\n"},
        // No fault asked for: DOS refuses to open a folder, with access denied.
        {"FOLDER", "a folder in a log's place",
         {{"SQUISH.LOG", squish}, {"XENIA2.LOG", xenia2}}, "A", noXenia1.out, noXenia1.status, "",
         "Kestrow konnte XENIA1.LOG nicht oeffnen: es ist ein Ordner.\n", {"XENIA1.LOG"}},
        {"TWOFAULT", "two logs at fault: their sentences in the order of the logs",
         {{"SQUISH.LOG", squish}, {"XENIA1.LOG", xenia1}, {"XENIA2.LOG", longLine2}}, "A", both.out, both.status,
         "read XENIA2.LOG 69632 30\nopen SQUISH.LOG 5\n",
         "Kestrow konnte SQUISH.LOG nicht oeffnen: keine Berechtigung.\n"
         "Lesefehler in XENIA2.LOG nach 69632 Bytes: Lesefehler (Fehler 30); gezaehlt ist nur, was davor stand.\n"},
        {"NOFAULT", "the fault build without faults: nothing on standard error", lineTwoDay(), "A", fullDay, 65, "\n",
         ""},
    };
}

// Standard output that cannot be written: the sentence on standard error, status 2, and no key
// read; what was written before stays.
std::vector<ProgramCase> outputFaultCases()
{
    const std::string fullDay = lineTwoDayShown("A");
    const std::string noSpace = "Kestrow konnte die Ausgabe nicht schreiben: kein Platz mehr auf dem Datentraeger.\n";
    return {
        {"FULLDISK", "the disk full at the report: DOS writes none of it", lineTwoDay(), "A", banner, 2, "write 44 0\n",
         noSpace},
        {"FULLMID", "the disk full in the middle of the report", lineTwoDay(), "A", fullDay.substr(0, 300), 2,
         "write 300 0\n", noSpace},
        {"FULL39", "the disk full, told by DOS's error code", lineTwoDay(), "A", banner, 2, "write 44 39\n", noSpace},
        {"WDENIED", "writing refused from the first byte: access denied", lineTwoDay(), "A", "", 2, "write 0 5\n",
         "Kestrow konnte die Ausgabe nicht schreiben: die Standardausgabe ist nicht zum Schreiben offen.\n"},
        {"WFAULT", "a write fault in the middle of the report", lineTwoDay(), "A", banner, 2, "write 300 29\n",
         "Kestrow konnte die Ausgabe nicht schreiben: Schreibfehler.\n"},
        {"QUIETOUT", "nothing happened, and the disk full on the way: 2, not 1", {}, "A",
         (banner + allMissing).substr(0, 100), 2, "write 100 0\n", noSpace},
        {"LOGOUT", "a log at fault and the output too: the log's sentence first", lineTwoDay(), "A", banner, 2,
         "open SQUISH.LOG 5\nwrite 44 0\n",
         "Kestrow konnte SQUISH.LOG nicht oeffnen: keine Berechtigung.\n" + noSpace},
    };
}

// Each DOS error code in its words, as a read that fails with it says: DOS has no words of its
// own, so the program's table is all a user gets.
std::vector<ProgramCase> errorWordCases()
{
    const std::string squish = logLine(today(), "SQSH", "End.  Toss=7, sent=2");
    const std::string line1 = logLine(today(), "XEN ", "Incoming call at 2400 bps");
    const testing::ExpectedRun nothingOfLine1 = expectedRun({squish, std::string(), std::string()}, 'A');
    const std::vector<std::pair<int, std::string>> words = {
        {1, "Ungueltige Funktion"},
        {2, "Datei nicht gefunden"},
        {3, "Pfad nicht gefunden"},
        {4, "Zu viele offene Dateien"},
        {5, "Zugriff verweigert"},
        {6, "Ungueltige Dateikennung"},
        {15, "Ungueltiges Laufwerk"},
        {19, "Datentraeger schreibgeschuetzt"},
        {21, "Laufwerk nicht bereit"},
        {23, "Datenfehler (CRC)"},
        {25, "Suchfehler"},
        {27, "Sektor nicht gefunden"},
        {29, "Schreibfehler"},
        {30, "Lesefehler"},
        {31, "Allgemeiner Fehler"},
        {32, "Verletzung der gemeinsamen Dateinutzung"},
        {33, "Sperrverletzung"},
        {39, "Datentraeger voll"},
        {83, "Kritischer Fehler, abgebrochen"},
        {24, "Unbekannter DOS-Fehler"},
    };
    std::vector<ProgramCase> cases;
    for (const auto& [code, word] : words) {
        const std::string number = std::to_string(code);
        cases.push_back({"WORD" + number, "DOS error " + number + " in its words",
                         {{"SQUISH.LOG", squish}, {"XENIA1.LOG", line1}, {"XENIA2.LOG", ""}}, "A",
                         nothingOfLine1.out, nothingOfLine1.status, "read XENIA1.LOG 0 " + number + "\n",
                         "Lesefehler in XENIA1.LOG nach 0 Bytes: " + word + " (Fehler " + number +
                             "); gezaehlt ist nur, was davor stand.\n"});
    }
    return cases;
}

std::vector<ProgramCase> programCases()
{
    std::vector<ProgramCase> cases = ordinaryCases();
    for (std::vector<ProgramCase> more : {logFaultCases(), outputFaultCases(), errorWordCases()})
        for (ProgramCase& run : more)
            cases.push_back(std::move(run));
    return cases;
}

struct Machine {
    std::string name;
    testing::DosboxSettings settings;
};

testing::DosboxSettings onDos(std::string_view cpuType, std::string_view dosVersion)
{
    testing::DosboxSettings settings;
    settings.cpuType = cpuType;
    settings.dosVersion = dosVersion;
    return settings;
}

void PrintTo(const Machine& machine, std::ostream* out) { *out << machine.name; }

class DosProgram : public ::testing::TestWithParam<Machine> {};

int secondOfDayNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
}

// The report's time of day in seconds, or -1 where the output shows none.
int secondOfDayShown(const std::string& shown)
{
    static const std::regex time("\\*\\*\\* actual time ([0-9][0-9]):([0-9][0-9]):([0-9][0-9])");
    std::smatch found;
    if (!std::regex_search(shown, found, time))
        return -1;
    return (std::stoi(found[1]) * 60 + std::stoi(found[2])) * 60 + std::stoi(found[3]);
}

TEST_P(DosProgram, EachRunWritesItsBytesAndEndsWithItsStatus)
{
    KESTROW_NEEDS_DOSBOX();
    DosDrive drive;
    const std::vector<ProgramCase> cases = programCases();
    std::vector<std::string> batch;
    for (const ProgramCase& run : cases) {
        drive.folder(run.folder);
        for (const auto& [name, bytes] : run.logs)
            drive.write(run.folder, name, bytes);
        for (const std::string& name : run.folders)
            std::filesystem::create_directory(drive.root / run.folder / name);
        drive.write(run.folder, "KEY.TXT", run.key);
        std::string program = "\\KESTROW.COM";
        if (run.withFaults()) {
            drive.write(run.folder, "FAULTS.TXT", run.faults);
            program = "\\KESTFLT.COM";
        }
        for (std::string& line : testing::runInFolder(run.folder, program + " < KEY.TXT > " + run.output))
            batch.push_back(std::move(line));
    }
    std::string diagnostics;
    const int startedAt = secondOfDayNow();
    ASSERT_TRUE(testing::runDosbox(drive.root, batch, GetParam().settings, diagnostics)) << diagnostics;
    const int endedAt = secondOfDayNow();
    for (const ProgramCase& run : cases) {
        SCOPED_TRACE(run.folder + ": " + run.what);
        const std::filesystem::path folder = drive.root / run.folder;
        EXPECT_EQ(testing::statusIn(folder), run.expectedStatus);
        if (run.output == "OUT.TXT") {
            const std::string shown = testing::readFile(folder / "OUT.TXT");
            EXPECT_EQ(testing::withTimeMasked(shown), run.expectedOut);
            // DOS's clock is this machine's local time: the report's time lies within the run,
            // unless midnight came between.
            if (const int shownAt = secondOfDayShown(shown); shownAt >= 0 && startedAt <= endedAt) {
                EXPECT_GE(shownAt, startedAt) << shown;
                EXPECT_LE(shownAt, endedAt) << shown;
            }
        }
        if (run.withFaults()) {
            EXPECT_EQ(testing::readFile(folder / "STDERR.TXT"), withCarriageReturns(run.expectedErr));
            // Every run of the fault build gets the key A: a run that ends with its code has
            // read it, one that ends with 1 or 2 must not have.
            EXPECT_EQ(std::filesystem::exists(folder / "KEYREAD.TXT"), run.expectedStatus == 'A');
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, DosProgram,
    ::testing::Values(Machine{"DosboxAsItComes", {}}, Machine{"I386WithDos330", onDos("386", "3 30")}),
    [](const ::testing::TestParamInfo<Machine>& machine) { return machine.param.name; });

TEST(DosProgramStart, ADosBefore3IsRefusedOnStandardOutput)
{
    KESTROW_NEEDS_DOSBOX();
    DosDrive drive;
    drive.folder("OLDDOS");
    for (const auto& [name, bytes] : lineTwoDay())
        drive.write("OLDDOS", name, bytes);
    drive.write("OLDDOS", "KEY.TXT", "A");
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, testing::runInFolder("OLDDOS", "\\KESTROW.COM < KEY.TXT > OUT.TXT"),
                                   onDos("auto", "2 11"), diagnostics))
        << diagnostics;
    EXPECT_EQ(testing::readFile(drive.root / "OLDDOS" / "OUT.TXT"), "Kestrow braucht DOS 3.0 oder neuer.\r\n");
    EXPECT_EQ(testing::statusIn(drive.root / "OLDDOS"), 2);
}

// DOSBox's -freesize only changes what DOS is told of the drive's free space (DIR, INT 21h
// AH=36h): with 0 MB free its writes still go through. A file the host cannot write, though,
// makes them fail: DOSBox writes through the C library's buffer, and once the buffer (4 KiB)
// is flushed, DOS's write call writes less than asked, as on a full disk. So the run needs
// more than 4 KiB of output, here the dots of 20,000 calls.
TEST(DosProgramOutput, AFileTheHostCannotWriteEndsTheRunWithStatus2)
{
    KESTROW_NEEDS_DOSBOX();
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "this machine has no /dev/full, whose writes fail as on a full disk";
    DosDrive drive;
    drive.folder("HOSTFULL");
    std::string calls;
    for (int call = 0; call < 20'000; ++call)
        calls += logLine(today(), "XEN ", "Incoming call at 2400 bps");
    drive.write("HOSTFULL", "XENIA1.LOG", calls);
    drive.write("HOSTFULL", "KEY.TXT", "A");
    std::filesystem::create_symlink("/dev/full", drive.root / "HOSTFULL" / "OUT.TXT");
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, testing::runInFolder("HOSTFULL", "\\KESTFLT.COM < KEY.TXT > OUT.TXT"),
                                   {}, diagnostics))
        << diagnostics;
    const std::filesystem::path folder = drive.root / "HOSTFULL";
    EXPECT_EQ(testing::statusIn(folder), 2);
    EXPECT_EQ(testing::readFile(folder / "STDERR.TXT"),
              "Kestrow konnte die Ausgabe nicht schreiben: kein Platz mehr auf dem Datentraeger.\r\n");
    EXPECT_FALSE(std::filesystem::exists(folder / "KEYREAD.TXT"));
}

} // namespace
} // namespace kestrow
