#pragma once

#include "kestrow.hpp"
#include "output.hpp"

namespace kestrow {

// Ends the run when standard output could not be written (not for a closed pipe,
// which ends the program like any filter).
constexpr int outputFailureStatus = 2;

// The whole run; returns the process exit status.
int runDay();

bool nothingHappened(const DayTotals& totals);

// One key from standard input, echoed to out when it is a printable character; from a
// terminal it is read the way the PC console gives it (see console.hpp).
// Its code is the run's exit status; 0 when no key delivers a character or none could be read.
int waitForKey(Output& out);

// Reads the key as one byte from a descriptor that is not a terminal.
int readKeyByte(int fd, Output& out);

// Says on standard error why the output failed and gives the status to end with.
int reportOutputFailure(const Output& out);

} // namespace kestrow
