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
    bool atLineStart = true; // the last byte shown was a line end, or none was shown
    // Sentences for standard error, held back so that the report's clear screen does not wipe them.
    std::string notes;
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

// Where the last byte shown is not a line end, a terminal gets one, so that what follows the
// run starts a line of its own; a pipe or file gets the program's bytes alone. Flushes, and
// returns false once any write has failed.
bool endLineOnTerminal(Output& out);

// Writes the sentences kept so far to standard error, once.
void writeNotes(Output& out);

// Says on standard error why the output failed, in one German sentence, or ends the program
// the way a closed pipe ends a filter.
void reportOutputFailure(OutputFailure failure);

} // namespace kestrow
