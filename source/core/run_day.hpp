#pragma once

namespace kestrow {

// The whole run; returns the process exit status.
int runDay();

} // namespace kestrow
