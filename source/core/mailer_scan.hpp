#pragma once

#include "kestrow.hpp"
#include "output.hpp"
#include "reading/log_reading.hpp"

namespace kestrow {

// Counts today's events of one mailer line; line 2 also sets the day's charge units.
void scanMailerLog(Output& out, const DateKey& key, MailerLogVariant variant,
                   LineTotals& totals, std::int32_t& units);
// What an event line (or a charge line, on line 2) of the day shows, for the reading; and
// the scan over such a reading.
LineRule mailerRule(const DateKey& key, MailerLogVariant variant);
void scanMailerLines(Output& out, LogReading& reading, MailerLogVariant variant, LineTotals& totals,
                     std::int32_t& units);

} // namespace kestrow
