#include "reading/line_marks.hpp"

#include "reading/mark_words.hpp"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace kestrow {

namespace swar {
BlockSummary markBlock(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks);
}

#if defined(__x86_64__) || defined(__i386__)
#define KESTROW_X86_VECTORS 1
namespace sse2 {
BlockSummary markBlock(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks);
}
namespace avx2 {
BlockSummary markBlock(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks);
}
#elif defined(__aarch64__)
#define KESTROW_NEON 1
namespace neon {
BlockSummary markBlock(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks);
}
#endif

namespace {

constexpr char endOfFile = 26; // Ctrl-Z
constexpr std::size_t dayColumn = LogColumns::date;
// A stray carriage return before the day digits' end moves them; one later does not.
constexpr std::size_t dayDigitsEnd = LogColumns::date + 2;
static_assert(dayDigitsEnd == 4, "addLineStartsNearStrays widens the strays over 4 bytes");

bool isStray(const char* at) { return at[0] == '\r' && at[1] != '\n'; }

// Whether the line that starts at `line` shows the day digits once its carriage returns are
// left out.
bool showsDayDigitsPastCarriageReturns(const char* line, std::array<char, 2> dayDigits)
{
    char columns[dayColumn + 2];
    copyPastCarriageReturns(line, columns, sizeof columns);
    return columns[dayColumn] == dayDigits[0] && columns[dayColumn + 1] == dayDigits[1];
}

// Byte by byte and line by line, the marks as line_marks.hpp defines them.
BlockSummary markPlainly(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks)
{
    BlockSummary summary{size, false, 0, false};
    const std::size_t words = (size + 63) / 64;
    for (std::size_t word = 0; word < words; ++word) {
        std::uint64_t lineFeeds = 0, carriageReturns = 0, strays = 0, starts = 0, nearStrays = 0;
        for (std::size_t bit = 0; bit < 64; ++bit) {
            const char* const at = data + word * 64 + bit;
            const std::uint64_t mark = std::uint64_t{1} << bit;
            lineFeeds |= at[0] == '\n' ? mark : 0;
            carriageReturns |= at[0] == '\r' ? mark : 0;
            strays |= isStray(at) ? mark : 0;
            bool strayNear = false;
            for (std::size_t ahead = 0; ahead < dayDigitsEnd; ++ahead)
                strayNear |= isStray(at + ahead);
            if (at[-1] == '\n' && at[dayColumn] == dayDigits[0] && at[dayColumn + 1] == dayDigits[1])
                starts |= mark;
            if (at[-1] == '\n' && strayNear && showsDayDigitsPastCarriageReturns(at, dayDigits))
                nearStrays |= mark;
        }
        marks.lineFeeds[word] = lineFeeds;
        marks.carriageReturns[word] = carriageReturns;
        summary.strayCarriageReturn |= strays != 0;
        summary.lineFeed |= lineFeeds != 0;
        if (marks.lineStartsToVisit != nullptr) {
            summary.wordsWithLinesOfDay += starts != 0 ? 1 : 0;
            marks.lineStartsToVisit[word] = starts | nearStrays;
        }
    }
    // The lines longer than a piece, or that run on to the block's end through three whole words.
    for (std::size_t start = 0; marks.lineStartsToVisit != nullptr && start < words * 64;) {
        std::size_t lineFeed = start;
        while (lineFeed < words * 64 && data[lineFeed] != '\n')
            ++lineFeed;
        const bool runsOn = lineFeed == words * 64;
        const bool threeWholeWords = lineFeed / 64 >= (start + 63) / 64 + 3;
        if (threeWholeWords && (runsOn || lineFeed - start > longestPiece))
            marks.lineStartsToVisit[start / 64] |= std::uint64_t{1} << (start % 64);
        start = lineFeed + 1;
    }
    if (const void* found = std::memchr(data, endOfFile, size))
        summary.textEnd = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    return summary;
}

// The carriage returns of a word that no line feed follows; the byte after the block counts as
// no line feed.
std::uint64_t straysIn(LineMarks marks, std::size_t word, std::size_t words)
{
    if (word >= words)
        return 0;
    const std::uint64_t nextLineFeeds = word + 1 < words ? marks.lineFeeds[word + 1] : 0;
    return marks.carriageReturns[word] & ~precedes(marks.lineFeeds[word], nextLineFeeds, 1);
}

// A stray carriage return among a line's first four bytes moves its day digits: such line
// starts are visited too where the digits past it are the day's. Worked out from the marks, a
// word at a time, for the vector ways.
void addLineStartsNearStrays(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks)
{
    const std::size_t words = (size + 63) / 64;
    std::uint64_t previousLineFeeds = data[-1] == '\n' ? std::uint64_t{1} << 63 : 0;
    std::uint64_t strays = straysIn(marks, 0, words);
    for (std::size_t word = 0; word < words; ++word) {
        const std::uint64_t starts = follows(marks.lineFeeds[word], previousLineFeeds);
        const std::uint64_t nextStrays = straysIn(marks, word + 1, words);
        previousLineFeeds = marks.lineFeeds[word];
        // Bit i: a stray among bytes i to i + 3, in steps of 2 and 4 bytes.
        const std::uint64_t two = strays | precedes(strays, nextStrays, 1);
        const std::uint64_t twoNext = nextStrays | nextStrays >> 1;
        const std::uint64_t four = two | precedes(two, twoNext, 2);
        strays = nextStrays;
        for (std::uint64_t near = starts & four & ~marks.lineStartsToVisit[word]; near != 0; near &= near - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(near));
            if (showsDayDigitsPastCarriageReturns(data + word * 64 + bit, dayDigits))
                marks.lineStartsToVisit[word] |= std::uint64_t{1} << bit;
        }
    }
}

#ifdef KESTROW_X86_VECTORS
// Whether the processor counts trailing zeros (BMI1) and leading zeros (LZCNT) in one
// instruction. The AVX2 way is compiled to use them, and where LZCNT is missing
// its code runs as another instruction that counts differently: wrong marks, not a crash.
// LZCNT is asked of the processor itself, as Clang's __builtin_cpu_supports has no name for it.
bool hasZeroCountInstructions()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __builtin_cpu_supports("bmi") && __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 &&
           (ecx & bit_LZCNT) != 0;
}
#endif

} // namespace

BlockSummary markBlock(MarkingWay way, const char* data, std::size_t size, std::array<char, 2> dayDigits,
                       LineMarks marks)
{
    BlockSummary summary;
    switch (way) {
#ifdef KESTROW_X86_VECTORS
    case MarkingWay::sse2:
        summary = sse2::markBlock(data, size, dayDigits, marks);
        break;
    case MarkingWay::avx2:
        summary = avx2::markBlock(data, size, dayDigits, marks);
        break;
#endif
#ifdef KESTROW_NEON
    case MarkingWay::neon:
        summary = neon::markBlock(data, size, dayDigits, marks);
        break;
#endif
    case MarkingWay::swar:
        summary = swar::markBlock(data, size, dayDigits, marks);
        break;
    default:
        return markPlainly(data, size, dayDigits, marks);
    }
    if (summary.strayCarriageReturn && marks.lineStartsToVisit != nullptr)
        addLineStartsNearStrays(data, size, dayDigits, marks);
    return summary;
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
        return __builtin_cpu_supports("avx2") && hasZeroCountInstructions();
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
