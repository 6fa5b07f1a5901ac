#pragma once

#include "kestrow.hpp"
#include "output.hpp"

namespace kestrow {

// Ends the run when standard output could not be written.
constexpr int outputFailureStatus = 2;

// The whole run; returns the process exit status.
int runDay();

bool nothingHappened(const DayTotals& totals);

// One key, its character echoed to out. Its code is the run's exit status; 0 when no key
// delivers a character or none could be read.
int waitForKey(Output& out);

} // namespace kestrow
