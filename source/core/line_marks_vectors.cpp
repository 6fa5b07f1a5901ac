// The marking pass for each vector width of x86 processors: a namespace of its own, its vector
// of bytes, the instruction that gathers a compare's bytes into bits, and the processor target
// every function of it is compiled for. Which one runs is decided in line_marks.cpp.
#include "line_marks.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <type_traits>

#define KESTROW_WIDTH_TARGET __attribute__((target("sse2")))
#define KESTROW_GATHER_BITS(bytes) _mm_movemask_epi8(reinterpret_cast<__m128i>(bytes))
namespace kestrow::sse2 {
using Bytes = char __attribute__((vector_size(16)));
#include "line_marks_kernel.hpp"
} // namespace kestrow::sse2

#define KESTROW_WIDTH_TARGET __attribute__((target("avx2")))
#define KESTROW_GATHER_BITS(bytes) _mm256_movemask_epi8(reinterpret_cast<__m256i>(bytes))
namespace kestrow::avx2 {
using Bytes = char __attribute__((vector_size(32)));
#include "line_marks_kernel.hpp"
} // namespace kestrow::avx2

#define KESTROW_WIDTH_TARGET __attribute__((target("avx512f,avx512bw")))
#define KESTROW_GATHER_BITS(bytes) _mm512_movepi8_mask(reinterpret_cast<__m512i>(bytes))
namespace kestrow::avx512 {
using Bytes = char __attribute__((vector_size(64)));
#include "line_marks_kernel.hpp"
} // namespace kestrow::avx512
#endif
