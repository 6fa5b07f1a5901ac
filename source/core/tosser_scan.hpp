#pragma once

#include "kestrow.hpp"
#include "log_reader.hpp"
#include "output.hpp"

namespace kestrow {

// Adds today's "End" lines of the tosser log: "Toss=" counts in, "sent=" counts out.
void scanTosserLog(Output& out, const DateKey& key, TosserTotals& totals);
void scanTosserLines(LogReader& log, const DateKey& key, TosserTotals& totals);

} // namespace kestrow
