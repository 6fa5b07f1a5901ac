#pragma once

#include "output.hpp"
#include "system.hpp"

#include <string>
#include <string_view>

namespace kestrow {

// The German sentence that tells what kept a log from being read whole; empty when nothing
// did, or when the log is simply not there (the scan's own sentence says so).
std::string logFaultSentence(std::string_view logName, const LogFault& fault);

// Keeps that sentence for standard error, where it is written once the run's output is shown.
void noteLogFault(Output& out, std::string_view logName, const LogFault& fault);

} // namespace kestrow
