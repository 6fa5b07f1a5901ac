#pragma once

#include "log_fields.hpp"
#include "system.hpp"

#include <span>
#include <string_view>

namespace kestrow {

struct ReadingState; // the blocks and their marks: the reading's own (log_reading_state.hpp)

// A log read in text mode (carriage returns dropped, Ctrl-Z its end, lines longer than a
// piece in pieces), of which only the lines that show a rule are handed on.
struct LogReading {
    ReadingState* state = nullptr;
};

// Opens the log of that name in the current folder (as openLog does) for reading; false, with
// why in `refusal`, when it cannot be opened.
bool openLogReading(std::string_view name, const LineRule& rule, LogReading& reading, LogFault& refusal);

// The next lines (or pieces of longer lines) that show the rule, in order; empty at the end.
// The views live until the next call. Each ends in its buffer with its line feed, and 64 bytes
// from its start can be read (for compares of whole words).
std::span<const std::string_view> takeLinesOfDay(LogReading& reading);

// Closes the log; a reading not started or already ended is left as it is. Returns what ended
// the log's reading early, if anything did.
LogFault endLogReading(LogReading& reading);

} // namespace kestrow
