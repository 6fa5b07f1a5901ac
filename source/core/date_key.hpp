#pragma once

#include "kestrow.hpp"

namespace kestrow {

// day 1..31, month 1..12
DateKey formatDateKey(int day, int month);

// From the local calendar date of the system clock.
DateKey buildDateKey();

} // namespace kestrow
