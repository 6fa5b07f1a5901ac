#pragma once

#include <cstddef>

namespace kestrow {

// Where a log's bytes come from: the system's open log, or bytes in memory in tests.
// read gives up to `space` bytes, 0 at the end.
struct ByteSource {
    std::size_t (*read)(void* context, char* into, std::size_t space) = nullptr;
    void* context = nullptr;
};

} // namespace kestrow
