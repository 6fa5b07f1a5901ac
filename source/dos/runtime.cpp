// What the compiler and the C++ library's templates call that a C library and libgcc would
// give: libgcc.a is 32-bit code, which does not run in the program's 16-bit segment.
#include "system.hpp"

#include <cstddef>
#include <cstdint>

namespace kestrow {
// heap.cpp: the program cannot go on without the memory it asked for.
[[noreturn]] void stopForLackOfMemory();
}

// Plain loops: GCC would turn them back into calls of these very functions.
#define KESTROW_NO_LIBRARY_CALLS __attribute__((optimize("no-tree-loop-distribute-patterns")))

extern "C" {

void* memcpy(void* destination, const void* source, std::size_t size)
{
    void* start = destination;
    asm volatile("rep movsb" : "+D"(destination), "+S"(source), "+c"(size) : : "memory");
    return start;
}

void* memmove(void* destination, const void* source, std::size_t size)
{
    if (destination <= source || static_cast<const char*>(source) + size <= destination)
        return memcpy(destination, source, size);
    void* start = destination;
    char* last = static_cast<char*>(destination) + size - 1;
    const char* sourceLast = static_cast<const char*>(source) + size - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(last), "+S"(sourceLast), "+c"(size) : : "memory");
    return start;
}

void* memset(void* destination, int value, std::size_t size)
{
    void* start = destination;
    asm volatile("rep stosb" : "+D"(destination), "+c"(size) : "a"(value) : "memory");
    return start;
}

KESTROW_NO_LIBRARY_CALLS void* memchr(const void* data, int value, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t at = 0; at < size; ++at)
        if (bytes[at] == static_cast<unsigned char>(value))
            return const_cast<unsigned char*>(bytes + at);
    return nullptr;
}

KESTROW_NO_LIBRARY_CALLS int memcmp(const void* a, const void* b, std::size_t size)
{
    const auto* left = static_cast<const unsigned char*>(a);
    const auto* right = static_cast<const unsigned char*>(b);
    for (std::size_t at = 0; at < size; ++at)
        if (left[at] != right[at])
            return left[at] < right[at] ? -1 : 1;
    return 0;
}

KESTROW_NO_LIBRARY_CALLS std::size_t strlen(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// 64-bit division, shift and subtract: only the sentences' byte counts and the clock divide
// such numbers.
std::uint64_t __udivmoddi4(std::uint64_t dividend, std::uint64_t divisor, std::uint64_t* remainder)
{
    std::uint64_t quotient = 0;
    std::uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= std::uint64_t{1} << bit;
        }
    }
    if (remainder != nullptr)
        *remainder = rest;
    return quotient;
}

std::uint64_t __udivdi3(std::uint64_t dividend, std::uint64_t divisor)
{
    return __udivmoddi4(dividend, divisor, nullptr);
}

// The trailing zeros of a 64-bit word that is not zero, from those of its 32-bit halves.
int __ctzdi2(std::uint64_t word)
{
    const auto low = static_cast<std::uint32_t>(word);
    return low != 0 ? __builtin_ctz(low) : 32 + __builtin_ctz(static_cast<std::uint32_t>(word >> 32));
}

} // extern "C"

// The C++ library throws only where a string would outgrow all memory; with no exceptions
// here, that is the end of the program.
namespace std {
[[noreturn]] void __throw_length_error(const char*) { kestrow::stopForLackOfMemory(); }
[[noreturn]] void __throw_bad_alloc() { kestrow::stopForLackOfMemory(); }
[[noreturn]] void __throw_logic_error(const char*) { kestrow::stopForLackOfMemory(); }
[[noreturn]] void __throw_out_of_range_fmt(const char*, ...) { kestrow::stopForLackOfMemory(); }
} // namespace std
