#pragma once

#include "system.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrow {

// Everything the program shows goes through one buffered sink, so the order of
// writes is kept while a pipe or file gets few system calls.
struct Output {
    bool isTerminal = false;
    std::string* capture = nullptr; // when set, bytes are collected here instead of shown
    std::string pending;
    OutputFailure failure = OutputFailure::none; // of the first write that failed; later writes are dropped
    std::int64_t lastFlushMilliseconds = 0;
};

// The sink tests use: nothing reaches standard output.
Output captureOutput(std::string& bytes);

// Standard output, as the run found it.
Output standardOutput();

void writeText(Output& out, std::string_view text);
void writeUnsigned(Output& out, std::uint32_t value);
void writeSigned(Output& out, std::int32_t value);

// On a terminal the dots show while a log is read, yet without a system call per dot.
void writeProgressDots(Output& out, std::uint32_t count);

// Returns false once any write has failed.
bool flushOutput(Output& out);

// Says on standard error why the output failed, in one German sentence, or ends the program
// the way a closed pipe ends a filter.
void reportOutputFailure(OutputFailure failure);

} // namespace kestrow
