#pragma once

// DOSBox, run from the tests: a folder of this machine as drive C, a batch file run in it,
// and what it left there read back.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrow::testing {

struct DosboxSettings {
    std::string cpuType = "auto"; // DOSBox's [cpu] cputype: 386 for the oldest processor
    std::string machine = "svga_s3"; // DOSBox's [dosbox] machine: cga for a CGA's BIOS
    std::string cycles = "max";
    std::string dosVersion;       // for `ver set`, as "3 30"; empty: DOSBox's own (5.0)
    // Drive C's free space as DOS is told it (DIR, INT 21h AH=36h); 0: DOSBox's own. DOSBox
    // 0.74 writes on whatever it says: no write fails for want of it, even with -freesize 0.
    int freeMegabytes = 0;
    std::string display;          // an X display to open DOSBox's window on; empty: none
    int timeoutSeconds = 120;
};

// Why DOSBox cannot run here, or empty where it can.
std::string whyNoDosbox();

// Runs C:\RUN.BAT, with the lines given, in DOSBox with `drive` as drive C, and returns when
// DOSBox has ended; false, with what DOSBox said, when it did not end in time or failed.
bool runDosbox(const std::filesystem::path& drive, const std::vector<std::string>& batchLines,
               const DosboxSettings& settings, std::string& diagnostics);

// DOSBox, started in the background for a test that acts on its window, and ended.
struct RunningDosbox {
    int processId = -1;
};
RunningDosbox startDosbox(const std::filesystem::path& drive, const std::vector<std::string>& batchLines,
                          const DosboxSettings& settings);
// Waits for its end; false when it did not end in time (it is then killed).
bool awaitDosbox(RunningDosbox& dosbox, int timeoutSeconds);

// The batch file lines that run a command in a folder of drive C and keep its exit status, as
// IF ERRORLEVEL sees it, in STATUS.TXT of that folder.
std::vector<std::string> runInFolder(std::string_view folder, std::string_view command);

// The status a run left in STATUS.TXT, or -1 when it left none.
int statusIn(const std::filesystem::path& folder);

std::string readFile(const std::filesystem::path& path);

} // namespace kestrow::testing
