#pragma once

#include "kestrow.hpp"
#include "log_line.hpp"
#include "output.hpp"

namespace kestrow {

// Counts today's events of one mailer line; line 2 also sets the day's charge units.
void scanMailerLog(Output& out, int directoryFd, const DateKey& key, MailerLogVariant variant,
                   LineTotals& totals, std::int32_t& units);
void scanMailerLines(Output& out, LogFile& log, const DateKey& key, MailerLogVariant variant,
                     LineTotals& totals, std::int32_t& units);

} // namespace kestrow
