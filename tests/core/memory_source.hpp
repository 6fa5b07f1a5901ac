#pragma once

#include "log_reader.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kestrow::testing {

// Log bytes in memory, handed out `chunk` bytes at a time (0: as many as fit), so tests and
// the fuzzer reach every edge of the reader's buffer.
struct MemorySource {
    std::string_view bytes;
    std::size_t chunk = 0;
};

inline std::size_t readFromMemory(void* context, char* into, std::size_t space)
{
    auto& memory = *static_cast<MemorySource*>(context);
    std::size_t take = std::min(space, memory.bytes.size());
    if (memory.chunk != 0)
        take = std::min(take, memory.chunk);
    if (take != 0) // an empty view may hold no pointer at all
        std::memcpy(into, memory.bytes.data(), take);
    memory.bytes.remove_prefix(take);
    return take;
}

inline ByteSource memorySource(MemorySource& memory) { return {readFromMemory, &memory}; }

// A reader over bytes in memory, with the buffer size given (0: the program's own).
struct MemoryLog {
    MemoryLog(std::string_view bytes, std::size_t chunk = 0, std::size_t bufferSize = 0) : memory{bytes, chunk}
    {
        startLogReader(reader, memorySource(memory), bufferSize == 0 ? logBlockSize : bufferSize);
    }
    MemoryLog(const MemoryLog&) = delete;
    MemoryLog& operator=(const MemoryLog&) = delete;

    MemorySource memory;
    LogReader reader;
};

} // namespace kestrow::testing
