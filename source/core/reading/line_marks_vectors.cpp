// The marking pass for each vector width of x86 processors, and for ARM's NEON: a namespace of
// its own, its vector of bytes (a GCC vector), a compare's result (ByteMask), the compare
// (equalBytes) and the and-not of two results, its movemask (a compare's bytes gathered into
// bits), and the processor target every function of it is compiled for, as the kernel's
// contract asks (line_marks_kernel.hpp).
// Which one runs is decided in line_marks.cpp.
#include "reading/line_walk.hpp"

#if (defined(__x86_64__) || defined(__i386__)) && !defined(KESTROW_REAL_MODE)
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#define KESTROW_WIDTH_TARGET __attribute__((target("sse2")))
#define KESTROW_MOVEMASK(bytes) _mm_movemask_epi8(reinterpret_cast<__m128i>(bytes))
namespace kestrow::sse2 {
using Bytes = char __attribute__((vector_size(16)));
using ByteMask = decltype(Bytes{} == 0);
KESTROW_WIDTH_TARGET inline ByteMask equalBytes(Bytes bytes, char character) { return bytes == character; }
// One instruction, where GCC makes a & ~b of two compares' results a compare more.
KESTROW_WIDTH_TARGET inline ByteMask andNot(ByteMask a, ByteMask b)
{
    return reinterpret_cast<ByteMask>(_mm_andnot_si128(reinterpret_cast<__m128i>(b), reinterpret_cast<__m128i>(a)));
}
#include "reading/line_marks_kernel.hpp"
} // namespace kestrow::sse2

#define KESTROW_WIDTH_TARGET __attribute__((target("avx2,bmi")))
#define KESTROW_MOVEMASK(bytes) _mm256_movemask_epi8(reinterpret_cast<__m256i>(bytes))
namespace kestrow::avx2 {
using Bytes = char __attribute__((vector_size(32)));
using ByteMask = decltype(Bytes{} == 0);
KESTROW_WIDTH_TARGET inline ByteMask equalBytes(Bytes bytes, char character) { return bytes == character; }
KESTROW_WIDTH_TARGET inline ByteMask andNot(ByteMask a, ByteMask b)
{
    return reinterpret_cast<ByteMask>(_mm256_andnot_si256(reinterpret_cast<__m256i>(b), reinterpret_cast<__m256i>(a)));
}
#include "reading/line_marks_kernel.hpp"
} // namespace kestrow::avx2

#elif defined(__aarch64__)
#include <arm_neon.h>
#include <cstdint>
#include <cstring>
#include <type_traits>

#define KESTROW_WIDTH_TARGET
#define KESTROW_MOVEMASK(bytes) movemaskOfNeon(bytes)
namespace kestrow::neon {
using Bytes = char __attribute__((vector_size(16)));
using ByteMask = decltype(Bytes{} == 0);
KESTROW_WIDTH_TARGET inline ByteMask equalBytes(Bytes bytes, char character) { return bytes == character; }
inline ByteMask andNot(ByteMask a, ByteMask b) { return a & ~b; }
// NEON has no movemask instruction: each byte keeps its own bit, and each half is added up.
inline std::uint16_t movemaskOfNeon(ByteMask bytes)
{
    const uint8x16_t bits = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t kept = vandq_u8(reinterpret_cast<uint8x16_t>(bytes), bits);
    return static_cast<std::uint16_t>(vaddv_u8(vget_low_u8(kept)) | vaddv_u8(vget_high_u8(kept)) << 8);
}
#include "reading/line_marks_kernel.hpp"
} // namespace kestrow::neon
#endif
