#pragma once

#include "kestrow.hpp"
#include "output.hpp"

namespace kestrow {

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

ClockTime readLocalTime();

// The clock is read right after the screen is cleared; tests hand in their own clock.
void writeDayReport(Output& out, const DateKey& key, const DayTotals& totals,
                    ClockTime (*readClock)() = readLocalTime);

} // namespace kestrow
