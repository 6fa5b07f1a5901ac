#pragma once

#include "kestrow.hpp"
#include "output.hpp"
#include "reading/log_reading.hpp"

namespace kestrow {

// Adds today's "End" lines of the tosser log: "Toss=" counts in, "sent=" counts out.
void scanTosserLog(Output& out, const DateKey& key, TosserTotals& totals);
// What an End line of the day shows, for the reading; and the scan over such a reading.
LineRule tosserRule(const DateKey& key);
void scanTosserLines(LogReading& reading, TosserTotals& totals);

} // namespace kestrow
