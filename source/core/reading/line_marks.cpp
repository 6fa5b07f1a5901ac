#include "reading/line_walk.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrow {

namespace swar {
void markBlock(const char* data, std::size_t size, LineMarks marks);
LineWalk walkBlock(std::size_t size, LineWalk walk);
std::size_t copyWithoutStrayCarriageReturns(const char* data, std::size_t size, char* into);
}

// The vector ways on x86, but in the DOS program, which runs on a 386 in real mode.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(KESTROW_REAL_MODE)
#define KESTROW_X86_VECTORS 1
namespace sse2 {
void markBlock(const char* data, std::size_t size, LineMarks marks);
LineWalk walkBlock(std::size_t size, LineWalk walk);
std::size_t copyWithoutStrayCarriageReturns(const char* data, std::size_t size, char* into);
}
namespace avx2 {
void markBlock(const char* data, std::size_t size, LineMarks marks);
LineWalk walkBlock(std::size_t size, LineWalk walk);
std::size_t copyWithoutStrayCarriageReturns(const char* data, std::size_t size, char* into);
}
#elif defined(__aarch64__)
#define KESTROW_NEON 1
namespace neon {
void markBlock(const char* data, std::size_t size, LineMarks marks);
LineWalk walkBlock(std::size_t size, LineWalk walk);
std::size_t copyWithoutStrayCarriageReturns(const char* data, std::size_t size, char* into);
}
#endif

namespace {

// Byte by byte, the marks as line_marks.hpp defines them.
std::uint64_t marksPlainly(const char* word, char character)
{
    std::uint64_t marks = 0;
    for (std::size_t bit = 0; bit < 64; ++bit)
        marks |= std::uint64_t{word[bit] == character} << bit;
    return marks;
}

// The plain marks, and the check of the text, of the 64 bytes at `word`.
std::uint64_t lineFeedsCheckedPlainly(const char* word, bool& unordinary)
{
    for (std::size_t bit = 0; bit < 64; ++bit)
        unordinary |= (word[bit] == '\r' && word[bit + 1] != '\n') || word[bit] == 26;
    return marksPlainly(word, '\n');
}

// The kernel's walk (line_marks_kernel.hpp), on the plain marks, and to the end.
LineWalk walkPlainly(std::size_t size, LineWalk walk)
{
    char* const end = walk.text + size;
    for (char* word = walk.text; word < end; word += 64) {
        std::uint64_t lineFeeds = lineFeedsCheckedPlainly(word, walk.unordinary);
        if (lineFeeds == 0) {
            while (lineFeeds == 0) {
                word += 64;
                if (word >= end)
                    return walk;
                lineFeeds = lineFeedsCheckedPlainly(word, walk.unordinary);
            }
            lineFeeds = takeLineAfterAWholeWord(walk, word, lineFeeds);
            if (lineFeeds == 0)
                continue;
        }
        walkWord(walk, word, lineFeeds);
    }
    return walk;
}

// Every way's marks, stored, as the plain loop gives them.
void markPlainly(const char* data, std::size_t size, LineMarks marks)
{
    for (std::size_t word = 0; word * 64 < size; ++word) {
        marks.lineFeeds[word] = marksPlainly(data + word * 64, '\n');
        marks.carriageReturns[word] = marksPlainly(data + word * 64, '\r');
    }
}

std::size_t copyPlainly(const char* data, std::size_t size, char* into)
{
    char* out = into;
    for (std::size_t at = 0; at < size; ++at)
        if (data[at] != '\r' || data[at + 1] == '\n')
            *out++ = data[at];
    return static_cast<std::size_t>(out - into);
}

// The three procedures of one way.
struct WayOfMarking {
    void (*markBlock)(const char* data, std::size_t size, LineMarks marks);
    LineWalk (*walkBlock)(std::size_t size, LineWalk walk);
    std::size_t (*copyWithoutStrayCarriageReturns)(const char* data, std::size_t size, char* into);
};

WayOfMarking wayOf(MarkingWay way)
{
    switch (way) {
#ifdef KESTROW_X86_VECTORS
    case MarkingWay::sse2:
        return {sse2::markBlock, sse2::walkBlock, sse2::copyWithoutStrayCarriageReturns};
    case MarkingWay::avx2:
        return {avx2::markBlock, avx2::walkBlock, avx2::copyWithoutStrayCarriageReturns};
#endif
#ifdef KESTROW_NEON
    case MarkingWay::neon:
        return {neon::markBlock, neon::walkBlock, neon::copyWithoutStrayCarriageReturns};
#endif
    case MarkingWay::swar:
        return {swar::markBlock, swar::walkBlock, swar::copyWithoutStrayCarriageReturns};
    default:
        return {markPlainly, walkPlainly, copyPlainly};
    }
}

} // namespace

void markBlock(MarkingWay way, const char* data, std::size_t size, LineMarks marks)
{
    wayOf(way).markBlock(data, size, marks);
}

LineWalk walkBlock(MarkingWay way, std::size_t size, LineWalk walk) { return wayOf(way).walkBlock(size, walk); }

std::size_t copyWithoutStrayCarriageReturns(MarkingWay way, const char* data, std::size_t size, char* into)
{
    return wayOf(way).copyWithoutStrayCarriageReturns(data, size, into);
}

bool canMarkWith(MarkingWay way)
{
    switch (way) {
    case MarkingWay::plain:
        return true;
#ifdef KESTROW_X86_VECTORS
    case MarkingWay::sse2:
        return __builtin_cpu_supports("sse2");
    case MarkingWay::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#endif
#ifdef KESTROW_NEON
    case MarkingWay::neon:
        return true; // every 64-bit ARM processor has it
#endif
    case MarkingWay::swar:
        return std::endian::native == std::endian::little;
    default:
        return false;
    }
}

std::span<const MarkingWay> compiledMarkingWays()
{
#ifdef KESTROW_X86_VECTORS
    static constexpr MarkingWay ways[] = {MarkingWay::plain, MarkingWay::swar, MarkingWay::sse2, MarkingWay::avx2};
#elif defined(KESTROW_NEON)
    static constexpr MarkingWay ways[] = {MarkingWay::plain, MarkingWay::swar, MarkingWay::neon};
#else
    static constexpr MarkingWay ways[] = {MarkingWay::plain, MarkingWay::swar};
#endif
    return ways;
}

MarkingWay fastestMarking()
{
    const std::span<const MarkingWay> ways = compiledMarkingWays();
    for (auto way = ways.rbegin(); way != ways.rend(); ++way)
        if (canMarkWith(*way))
            return *way;
    return MarkingWay::plain;
}

} // namespace kestrow
