// KESTROW.COM at DOSBox's own console, typed at as a user would: DOSBox's window on an X server
// of the test's own (Xvfb), keys sent to it by xdotool, standard input and output the console.
// All runs are in one start of DOSBox, one after another, each in a folder of its own, its status
// as IF ERRORLEVEL sees it kept there.
#include "core_support.hpp"
#include "dos_support.hpp"
#include "x_display.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kestrow {
namespace {

using testing::DosDrive;
using testing::logLine;

// One run of the program and the status it is to end with.
struct KeyRun {
    std::string folder; // 8.3, in capitals
    int expectedStatus = -1;
};

struct KeyCase {
    std::string what;
    std::vector<std::string> keys; // as xdotool names them, typed one after another
    std::vector<KeyRun> runs;      // the runs that take those keys, one after another
    bool whileReading = false;     // the keys come while the logs are read, not at the key wait
};

// A day with one incoming call: the program shows the report and waits for a key.
std::string dayLog()
{
    return logLine(std::string(testing::todayKey().view()), "XEN ", "Incoming call at 14400 bps");
}

// So long a log that DOSBox takes about a second to read it: keys typed as the run starts come
// while it reads.
std::string longDayLog()
{
    const std::string line = dayLog();
    std::string log;
    for (int copy = 0; copy < 40000; ++copy)
        log += line;
    return log;
}

std::vector<KeyCase> keyCases()
{
    return {
        // A key without a character comes from DOS as 0 and then its scan code: were the scan
        // code left, the second run would end at once with it (80 for Down, 59 for F1). First,
        // so that a fault shows here before it upsets the cases after it.
        {"an arrow key, no character, and then a letter, for two runs", {"Down", "a"}, {{"TWICE1", 0}, {"TWICE2", 97}}},
        {"F1, no character, and then a letter, for two runs", {"F1", "b"}, {{"FKEY1", 0}, {"FKEY2", 98}}},
        {"shift+a: A", {"shift+a"}, {{"UPPER", 65}}},
        {"a", {"a"}, {{"LOWER", 97}}},
        {"Esc", {"Escape"}, {{"ESC", 27}}},
        {"Ctrl+C at the key wait is a key, not the end of the program", {"ctrl+c"}, {{"CTRLC", 3}}},
        {"Enter", {"Return"}, {{"ENTER", 13}}},
        // DOSBox 0.74 does nothing on Ctrl+Break (Ctrl+Pause): no key, no INT 1Bh, no INT 23h.
        {"Ctrl+Break at the key wait neither ends the run nor is a key", {"ctrl+Break", "a"}, {{"BREAK", 97}}},
        // DOSBox's DOS checks for no Ctrl-C while a program reads or writes, so INT 23h does
        // not come: the Ctrl+C stays in the keyboard buffer and is the key.
        {"Ctrl+C while the logs are read", {"ctrl+c"}, {{"READC", 3}}, true},
        {"Ctrl+Break while the logs are read is ignored", {"ctrl+Break", "a"}, {{"READBRK", 97}}, true},
    };
}

// Ends DOSBox when the test leaves before it ended by itself.
struct EndsDosbox {
    testing::RunningDosbox& dosbox;
    ~EndsDosbox()
    {
        if (dosbox.processId >= 0)
            testing::awaitDosbox(dosbox, 0);
    }
};

// Waits until the run in the folder has ended and its status is kept.
bool awaitStatus(const std::filesystem::path& folder, int timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (testing::statusIn(folder) < 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(DosKeyboard, EachKeyTypedAtTheConsoleEndsItsRunWithItsCode)
{
    KESTROW_NEEDS_DOSBOX();
    if (const std::string why = testing::whyNoXTyping(); !why.empty())
        GTEST_SKIP() << why;
    testing::VirtualDisplay display;
    if (display.name.empty())
        GTEST_SKIP() << display.failure;

    DosDrive drive;
    const std::vector<KeyCase> cases = keyCases();
    const std::string longLog = longDayLog();
    std::vector<std::string> batch;
    for (const KeyCase& keyCase : cases)
        for (const KeyRun& run : keyCase.runs) {
            drive.folder(run.folder);
            drive.write(run.folder, "SQUISH.LOG", "");
            drive.write(run.folder, "XENIA1.LOG", "");
            drive.write(run.folder, "XENIA2.LOG", keyCase.whileReading ? longLog : dayLog());
            for (std::string& line : testing::runInFolder(run.folder, "\\KESTROW.COM"))
                batch.push_back(std::move(line));
        }
    testing::DosboxSettings settings;
    settings.display = display.name;
    testing::RunningDosbox dosbox = testing::startDosbox(drive.root, batch, settings);
    EndsDosbox ending{dosbox};
    ASSERT_GE(dosbox.processId, 0) << "DOSBox did not start";
    const std::string window = testing::awaitDosboxWindow(display.name, 60);
    ASSERT_FALSE(window.empty()) << "DOSBox's window did not come";
    // DOSBox takes keys once its window is there; its title names KESTROW once the first run
    // has started.
    const auto started = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (testing::windowName(display.name, window).find("KESTROW") == std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), started) << "KESTROW.COM did not start";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Each case's keys are typed once the runs before it have ended, so that each run finds in
    // the keyboard buffer only what was typed for it, and what a run leaves there shows in the
    // next. A key typed before the program waits stays in the BIOS's buffer and counts all the
    // same; the pause only makes the key wait's cases come at the key wait.
    for (const KeyCase& keyCase : cases) {
        SCOPED_TRACE(keyCase.what);
        if (!keyCase.whileReading)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (const std::string& key : keyCase.keys)
            testing::typeKey(display.name, window, key);
        for (const KeyRun& run : keyCase.runs)
            ASSERT_TRUE(awaitStatus(drive.root / run.folder, 30)) << run.folder << ": the run did not end";
    }
    ASSERT_TRUE(testing::awaitDosbox(dosbox, 60)) << "DOSBox did not end after the last run";
    for (const KeyCase& keyCase : cases)
        for (const KeyRun& run : keyCase.runs) {
            SCOPED_TRACE(run.folder + ": " + keyCase.what);
            EXPECT_EQ(testing::statusIn(drive.root / run.folder), run.expectedStatus);
        }
}

} // namespace
} // namespace kestrow
