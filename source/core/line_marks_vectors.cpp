// The marking pass for each vector width of x86 processors, each compiled for its own
// processor target; which one runs is decided in line_marks.cpp.
#include "line_marks.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")
namespace kestrow::sse2 {
using Bytes = char __attribute__((vector_size(16)));
using ByteMask = decltype(Bytes{} == 0);
inline std::uint64_t maskOf(ByteMask bytes)
{
    return static_cast<std::uint16_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(bytes)));
}
#include "line_marks_kernel.hpp"
} // namespace kestrow::sse2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx2")
namespace kestrow::avx2 {
using Bytes = char __attribute__((vector_size(32)));
using ByteMask = decltype(Bytes{} == 0);
inline std::uint64_t maskOf(ByteMask bytes)
{
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(bytes)));
}
#include "line_marks_kernel.hpp"
} // namespace kestrow::avx2
#pragma GCC pop_options

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
namespace kestrow::avx512 {
using Bytes = char __attribute__((vector_size(64)));
using ByteMask = decltype(Bytes{} == 0);
inline std::uint64_t maskOf(ByteMask bytes) { return _mm512_movepi8_mask(reinterpret_cast<__m512i>(bytes)); }
#include "line_marks_kernel.hpp"
} // namespace kestrow::avx512
#pragma GCC pop_options
#endif
