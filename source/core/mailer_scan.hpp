#pragma once

#include "kestrow.hpp"
#include "log_reader.hpp"
#include "output.hpp"

namespace kestrow {

// Counts today's events of one mailer line; line 2 also sets the day's charge units.
void scanMailerLog(Output& out, const DateKey& key, MailerLogVariant variant,
                   LineTotals& totals, std::int32_t& units);
void scanMailerLines(Output& out, LogReader& log, const DateKey& key, MailerLogVariant variant,
                     LineTotals& totals, std::int32_t& units);

} // namespace kestrow
