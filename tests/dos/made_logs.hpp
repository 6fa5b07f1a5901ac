#pragma once

// Logs made up for the DOS program's runs: long histories of other days, today's lines
// among them, and the bundled sample day.

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrow::testing {

// At least `bytes` bytes of lines of other days, CR LF, in both logs' tags, with every keyword
// of both scans among them: a line of another day taken for today's changes a count.
std::string otherDaysHistory(std::size_t bytes);

// At least `bytes` bytes of lines, every `every`-th one today's (an incoming call, a file
// request, a call out, a charge or the tosser's end in turn), the others of other days.
std::string todayAmongOtherDays(std::size_t bytes, std::size_t every);

// A log of the bundled sample day (samples/NAME) as the program finds it today.
std::string sampleLog(std::string_view name);

} // namespace kestrow::testing
