// A log over 16 MiB, read whole by KESTROW.COM under DOSBox: its file pointer and byte counts
// past 64 KiB and 16 MiB, over some 4,000 reads of 4 KiB. It takes a few seconds at
// cycles=max (CMakeLists.txt gives it a timeout of its own).
#include "core_support.hpp"
#include "dos_support.hpp"
#include "expected_run.hpp"
#include "made_logs.hpp"

#include <gtest/gtest.h>

namespace kestrow {
namespace {

using testing::logLine;

TEST(DosBigLog, ALogOver16MiBIsReadWhole)
{
    KESTROW_NEEDS_DOSBOX();
    const std::string today(testing::todayKey().view());
    // The day's lines at the start, past 64 KiB, past 16 MiB and at the end, each time others:
    // a log read short, or read again from a wrapped offset, counts other numbers.
    std::string log;
    int round = 0;
    auto addDaysLines = [&] {
        ++round;
        for (int call = 0; call < round; ++call)
            log += logLine(today, "XEN ", "Incoming call at 14400 bps");
        log += logLine(today, "XEN ", "File request 'FILES' processed");
        log += logLine(today, "XEN ", "   Charge:      " + std::to_string(round));
    };
    addDaysLines();
    log += testing::otherDaysHistory(70'000);
    addDaysLines();
    log += testing::otherDaysHistory(16 * 1024 * 1024 - log.size());
    addDaysLines();
    log += testing::otherDaysHistory(300'000);
    addDaysLines();
    ASSERT_GT(log.size(), 16u * 1024 * 1024);

    testing::DosDrive drive;
    drive.folder("BIG");
    drive.write("BIG", "SQUISH.LOG", "");
    drive.write("BIG", "XENIA1.LOG", "");
    drive.write("BIG", "XENIA2.LOG", log);
    drive.write("BIG", "KEY.TXT", "A");
    testing::DosboxSettings settings;
    settings.timeoutSeconds = 150;
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, testing::runInFolder("BIG", "\\KESTROW.COM < KEY.TXT > OUT.TXT"),
                                   settings, diagnostics))
        << diagnostics;
    const testing::ExpectedRun expected = testing::expectedRun({"", "", log}, 'A');
    // 1 + 2 + 3 + 4 calls and as many units.
    ASSERT_NE(expected.out.find("* In Calls: 0\t  * In Calls: 10\r\n"), std::string::npos);
    ASSERT_NE(expected.out.find("* Units   : 10\r\n"), std::string::npos);
    EXPECT_EQ(testing::withTimeMasked(testing::readFile(drive.root / "BIG" / "OUT.TXT")), expected.out);
    EXPECT_EQ(testing::statusIn(drive.root / "BIG"), 'A');
}

} // namespace
} // namespace kestrow
