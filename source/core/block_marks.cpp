#include "block_marks.hpp"

#include <bit>
#include <cstring>
#include <initializer_list>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KESTROW_X86 1
#include <immintrin.h>
#endif

namespace kestrow {

namespace {

constexpr char endOfFileMark = 26; // Ctrl-Z

// Stores one word of marks; true when it holds a Ctrl-Z before `size`.
inline bool storeWord(BlockMarks marks, std::size_t word, std::uint64_t lineFeeds, std::uint64_t carriageReturns,
                      std::uint64_t lineFeedsAfter, std::uint64_t endMarks, std::size_t size, std::size_t& end)
{
    marks.lineFeeds[word] = lineFeeds;
    marks.carriageReturns[word] = carriageReturns;
    marks.strayCarriageReturns[word] = carriageReturns & ~lineFeedsAfter;
    if (endMarks == 0)
        return false;
    std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(endMarks));
    if (at >= size)
        return false;
    end = at;
    return true;
}

// Bit i set when byte i + 1 is a line feed: the word's own line feeds moved down one, and
// the first byte of the next chunk.
inline std::uint64_t lineFeedsAfter(std::uint64_t lineFeeds, const char* chunk)
{
    return lineFeeds >> 1 | std::uint64_t{chunk[64] == '\n'} << 63;
}

std::size_t markPlainly(const char* data, std::size_t size, BlockMarks marks)
{
    std::size_t end = size;
    for (std::size_t word = 0; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        std::uint64_t lineFeeds = 0, carriageReturns = 0, endMarks = 0;
        for (unsigned i = 0; i < 64; ++i) {
            lineFeeds |= std::uint64_t{chunk[i] == '\n'} << i;
            carriageReturns |= std::uint64_t{chunk[i] == '\r'} << i;
            endMarks |= std::uint64_t{chunk[i] == endOfFileMark} << i;
        }
        if (storeWord(marks, word, lineFeeds, carriageReturns, lineFeedsAfter(lineFeeds, chunk), endMarks, size, end))
            break;
    }
    return end;
}

#if defined(KESTROW_X86)

[[gnu::target("sse2")]] inline std::uint64_t equalBits16(const char* at, __m128i byte)
{
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, byte)));
}

[[gnu::target("sse2")]] inline std::uint64_t equalBits64Sse2(const char* at, __m128i byte)
{
    return equalBits16(at, byte) | equalBits16(at + 16, byte) << 16 | equalBits16(at + 32, byte) << 32 |
           equalBits16(at + 48, byte) << 48;
}

[[gnu::target("sse2")]] std::size_t markSse2(const char* data, std::size_t size, BlockMarks marks)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endMark = _mm_set1_epi8(endOfFileMark);
    std::size_t end = size;
    for (std::size_t word = 0; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        const std::uint64_t lineFeeds = equalBits64Sse2(chunk, lineFeed);
        if (storeWord(marks, word, lineFeeds, equalBits64Sse2(chunk, carriageReturn), lineFeedsAfter(lineFeeds, chunk),
                      equalBits64Sse2(chunk, endMark), size, end))
            break;
    }
    return end;
}

[[gnu::target("avx2")]] inline std::uint64_t equalBits32(const char* at, __m256i byte)
{
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, byte)));
}

[[gnu::target("avx2")]] inline std::uint64_t equalBits64Avx2(const char* at, __m256i byte)
{
    return equalBits32(at, byte) | equalBits32(at + 32, byte) << 32;
}

[[gnu::target("avx2")]] std::size_t markAvx2(const char* data, std::size_t size, BlockMarks marks)
{
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i endMark = _mm256_set1_epi8(endOfFileMark);
    std::size_t end = size;
    for (std::size_t word = 0; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        const std::uint64_t lineFeeds = equalBits64Avx2(chunk, lineFeed);
        if (storeWord(marks, word, lineFeeds, equalBits64Avx2(chunk, carriageReturn), lineFeedsAfter(lineFeeds, chunk),
                      equalBits64Avx2(chunk, endMark), size, end))
            break;
    }
    return end;
}

[[gnu::target("avx512f,avx512bw")]] std::size_t markAvx512(const char* data, std::size_t size, BlockMarks marks)
{
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    const __m512i carriageReturn = _mm512_set1_epi8('\r');
    const __m512i endMark = _mm512_set1_epi8(endOfFileMark);
    std::size_t end = size;
    for (std::size_t word = 0; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        __m512i bytes = _mm512_loadu_si512(chunk);
        const std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, lineFeed);
        if (storeWord(marks, word, lineFeeds, _mm512_cmpeq_epi8_mask(bytes, carriageReturn),
                      lineFeedsAfter(lineFeeds, chunk), _mm512_cmpeq_epi8_mask(bytes, endMark), size, end))
            break;
    }
    return end;
}

#endif

BlockMarking widestMarking()
{
    for (BlockMarking way : {BlockMarking::avx512, BlockMarking::avx2, BlockMarking::sse2})
        if (canMarkBlockWith(way))
            return way;
    return BlockMarking::plain;
}

BlockMarking chosenMarking = widestMarking();

} // namespace

bool canMarkBlockWith(BlockMarking way)
{
#if defined(KESTROW_X86)
    __builtin_cpu_init(); // it may be asked before the C library's own start-up has run
#endif
    switch (way) {
    case BlockMarking::plain:
        return true;
#if defined(KESTROW_X86)
    case BlockMarking::sse2:
        return __builtin_cpu_supports("sse2");
    case BlockMarking::avx2:
        return __builtin_cpu_supports("avx2");
    case BlockMarking::avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#else
    default:
        return false;
#endif
    }
    return false;
}

std::size_t markBlockWith(BlockMarking way, const char* data, std::size_t size, BlockMarks marks)
{
    switch (way) {
#if defined(KESTROW_X86)
    case BlockMarking::sse2:
        return markSse2(data, size, marks);
    case BlockMarking::avx2:
        return markAvx2(data, size, marks);
    case BlockMarking::avx512:
        return markAvx512(data, size, marks);
#endif
    default:
        return markPlainly(data, size, marks);
    }
}

std::size_t markBlock(const char* data, std::size_t size, BlockMarks marks)
{
    return markBlockWith(chosenMarking, data, size, marks);
}

BlockMarking currentBlockMarking() { return chosenMarking; }

bool chooseBlockMarking(BlockMarking way)
{
    if (!canMarkBlockWith(way))
        return false;
    chosenMarking = way;
    return true;
}

} // namespace kestrow
