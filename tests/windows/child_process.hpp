#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrow::testing {

// Where the program's standard output goes.
enum class OutputTo {
    pipe,                // collected into ChildRun::out
    nothing,             // no handle at all
    readerGone,          // a pipe whose reading end is closed before the program starts
    readerGoneAtKeyWait, // a pipe whose reading end is closed once the report has come, before the key
    file,                // a file in the folder, as a batch file's >REPORT.TXT gives it, read into ChildRun::out
    readOnlyFile,        // a file in the folder, opened for reading alone
    fullDevice,          // Linux's /dev/full, as Wine shows it (Z:\dev\full): every write finds no space
};

struct ChildLaunch {
    // Written into a pipe that is then closed (with readerGoneAtKeyWait, once the reader has
    // gone); none: no handle.
    std::optional<std::string> input;
    OutputTo output = OutputTo::pipe;
};

struct ChildRun {
    std::string out;
    std::string err;
    unsigned long exitStatus = 0;
    bool timedOut = false; // killed after waiting too long
};

inline constexpr const wchar_t* fullDevice = L"Z:\\dev\\full";
bool fullDeviceIsThere();

// Runs the built kestrow.exe in a folder, without a console, its standard error collected.
ChildRun runKestrow(const std::filesystem::path& folder, const ChildLaunch& how);

} // namespace kestrow::testing
