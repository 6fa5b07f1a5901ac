#pragma once

#include "kestrow.hpp"
#include "log_line.hpp"
#include "output.hpp"

namespace kestrow {

// Adds today's "End" lines of the tosser log: "Toss=" counts in, "sent=" counts out.
void scanTosserLog(Output& out, int directoryFd, const DateKey& key, TosserTotals& totals);
void scanTosserLines(LogFile& log, const DateKey& key, TosserTotals& totals);

} // namespace kestrow
