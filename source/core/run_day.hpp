#pragma once

#include "kestrow.hpp"
#include "output.hpp"

namespace kestrow {

// The whole run; returns the process exit status.
int runDay();

// One key, its character echoed to out. Its code is the run's exit status; 0 when no key
// delivers a character or none could be read.
int waitForKey(Output& out);

} // namespace kestrow
