#pragma once

// What KESTROW.COM must write for a folder's logs, from the plain count of the reference
// reading (tests/reference): the tests that run it on logs they make up hold it to this.

#include <optional>
#include <string>
#include <string_view>

namespace kestrow::testing {

// Stands for the time of day in an expected report.
inline constexpr std::string_view anyTime = "HH:MM:SS";

// The report's time replaced by anyTime, where it has one.
std::string withTimeMasked(std::string shown);

// The three logs of a folder as the program reads them; a log it cannot open is absent.
struct DayLogs {
    std::optional<std::string> squish;
    std::optional<std::string> xenia1;
    std::optional<std::string> xenia2;
};

struct ExpectedRun {
    std::string out; // standard output as the DOS program writes it (CR LF), anyTime for the time
    int status = 0;
};

// The run on today's lines of these logs, the key `key` pressed at the report.
ExpectedRun expectedRun(const DayLogs& logs, unsigned char key);

} // namespace kestrow::testing
