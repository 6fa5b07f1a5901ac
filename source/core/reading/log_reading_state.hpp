#pragma once

// The inside of a LogReading: one block of the log at a time, its marks, and the lines of it
// handed on by the last call (log_reading.cpp).

#include "log_fields.hpp"
#include "reading/byte_source.hpp"
#include "reading/line_marks.hpp"
#include "reading/log_reading.hpp"
#include "system.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <new>

namespace kestrow {

struct ViewRoom {
    void operator()(std::string_view* views) const { ::operator delete(views); }
};

struct ReadingState {
    LogHandle file;     // when the reading opened a log itself
    ByteSource source;  // where the bytes come from: the log, or memory in tests
    LineRule rule;
    MarkingWay marking = MarkingWay::plain;
    std::size_t blockSize = 0;
    // Room for the unread bytes of the last block, the block and zeros after it, and as much
    // for the text of a block with its carriage returns taken out: not cleared first, as every
    // byte the reading looks at is read or written into it first.
    std::unique_ptr<char[]> storage;
    char* readTarget = nullptr; // where each read puts the block's new bytes, 64-byte aligned
    char* withoutCarriageReturns = nullptr;
    const char* unread = nullptr; // the last block's bytes after its last line, less than a piece
    std::size_t unreadSize = 0;
    bool sourceEnded = false;
    // The views of a block, batchCount of them handed on, in room for batchRoom: raw storage,
    // in which each view comes to be as it is written (a view is an implicit-lifetime type), so
    // that no constructor runs over the whole room first.
    std::unique_ptr<std::string_view[], ViewRoom> batch;
    std::size_t batchRoom = 0;
    std::size_t batchCount = 0;
};

// The DOS program (KESTROW_REAL_MODE) holds its code, data, heap and stack in one segment of
// 64 KiB: its blocks are small, which costs it a DOS call per 4 KiB and nothing else.
#ifdef KESTROW_REAL_MODE
constexpr std::size_t logBlockSize = 4 * 1024;
#else
constexpr std::size_t logBlockSize = 128 * 1024;
#endif

// Reads the bytes `source` gives, which it reads no more once it gave 0, with a marking way
// and a block size of the caller's choosing (tests, the fuzz target, the microbenchmark);
// openLogReading takes the fastest way and logBlockSize.
void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize);

} // namespace kestrow
