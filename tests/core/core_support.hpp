#pragma once

#include "kestrow.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrow::testing {

// A log line in the shared column layout, CR LF at its end.
std::string logLine(std::string_view date, std::string_view tag, std::string_view message,
                    std::string_view time = "09:07:03", std::string_view lineEnd = "\r\n");

// Today as the program computes it, so the tests never depend on the calendar.
DateKey todayKey();
// A key that is surely not today.
DateKey otherDayKey();

// An empty folder of its own, removed with everything in it when the test ends.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    void write(const std::string& name, std::string_view bytes) const;
    std::filesystem::path path;
};

// The program opens its logs in the current folder; this makes a folder current for a while.
struct InFolder {
    explicit InFolder(const std::filesystem::path& folder);
    ~InFolder();
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

    std::filesystem::path previous;
};

} // namespace kestrow::testing
