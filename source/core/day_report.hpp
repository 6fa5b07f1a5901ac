#pragma once

#include "kestrow.hpp"
#include "output.hpp"
#include "system.hpp"

namespace kestrow {

// The clock is read right after the screen is cleared; tests hand in their own clock.
void writeDayReport(Output& out, const DateKey& key, const DayTotals& totals,
                    LocalTime (*readClock)() = readLocalTime);

} // namespace kestrow
