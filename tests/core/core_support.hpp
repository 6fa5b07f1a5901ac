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

// What the program shows before the logs are read, for missing logs and for a quiet day.
inline const std::string shownBanner = "Kestrow 0.60\xE1\nScanne und verarbeite LOGS \n";
inline const std::string shownAllMissing = "Konnte Squish.LOG nicht finden :-( \n"
                                           "Konnte kein XENIA1.LOG fuer mich finden !\n"
                                           "Konnte kein XENIA2.LOG fuer mich finden !\n";
inline const std::string shownNothingHappened = "Entweder war heute nix los , oder es sind keine LOGS da!";

// A Unicode code point (not a surrogate) in UTF-8, written out by the rules of the encoding.
std::string utf8Of(char32_t character);

struct ScratchFolder;

// Today's traffic on line 2 only: one incoming call and 12 charge units, beside lines of
// another day in the tosser log and on line 2.
void writeLineTwoDay(const ScratchFolder& folder);
// What a pipe gets of that day: everything up to the clock time, and everything after it
// with the key A echoed at the end.
std::string lineTwoDayUpToTime();
extern const std::string lineTwoDayAfterTime;

// An empty folder of its own, removed with everything in it when the test ends.
struct ScratchFolder {
    explicit ScratchFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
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
