#include "lines_of_day.hpp"

#include "log_fields.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestrow {

namespace {

constexpr std::size_t chunkSize = 64;
// A chunk's examination reads from the byte before it to the month column of its last byte.
constexpr std::size_t chunkReach = chunkSize + 7;

// Where the C library has no memrchr.
const char* lastLineFeed(const char* from, std::size_t length)
{
#if defined(__GLIBC__)
    return static_cast<const char*>(::memrchr(from, '\n', length));
#else
    for (std::size_t at = length; at > 0; --at) {
        if (from[at - 1] == '\n')
            return from + at - 1;
    }
    return nullptr;
#endif
}

// Inlined into the loop over a block: a call per chunk would cost as much as the chunk.
[[gnu::always_inline]] inline ChunkFacts examineChunkQuickly(const char* chunk, DayColumns columns)
{
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i dayDigit = _mm_set1_epi8(columns.dayDigit);
    const __m128i monthLetter = _mm_set1_epi8(columns.monthLetter);
    __m128i suspect = _mm_setzero_si128();
    __m128i lineStarts = _mm_setzero_si128();
    for (std::size_t i = 0; i < chunkSize; i += 16) {
        auto load = [chunk, i](std::ptrdiff_t offset) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + static_cast<std::ptrdiff_t>(i) + offset));
        };
        __m128i lineStart = _mm_cmpeq_epi8(load(-1), lineFeed);
        __m128i dated = _mm_and_si128(lineStart, _mm_and_si128(_mm_cmpeq_epi8(load(3), dayDigit),
                                                               _mm_cmpeq_epi8(load(7), monthLetter)));
        __m128i strayCarriageReturn =
            _mm_andnot_si128(_mm_cmpeq_epi8(load(1), lineFeed), _mm_cmpeq_epi8(load(0), carriageReturn));
        suspect = _mm_or_si128(suspect, _mm_or_si128(dated, strayCarriageReturn));
        lineStarts = _mm_or_si128(lineStarts, lineStart);
    }
    return {_mm_movemask_epi8(suspect) != 0, _mm_movemask_epi8(lineStarts) != 0};
#else
    return examineChunkPlainly(chunk, columns);
#endif
}

// Moves log.begin, a piece start, past whole lines that cannot be of the day, a chunk at a
// time. A line is passed over only where the byte rules cut it as it stands: a line of the
// day has the day's digit in column 3 and the month's letter in column 7 right behind a line
// feed; a carriage return not followed by a line feed shifts the columns; a line longer than
// a piece spans two whole chunks without a line feed. A chunk with any of these ends the
// pass, and its lines, like the last lines of the block, are left to readLogLine.
void passOverLinesOfOtherDays(LogReader& log, DayColumns columns)
{
    const char* data = log.buffer.data();
    const std::size_t start = log.begin;
    if (log.end - start <= chunkReach)
        return;
    // The piece at the start need not follow a line feed, so its columns are looked at here.
    const char* first = data + start;
    if ((first[3] == columns.dayDigit && first[7] == columns.monthLetter) || (first[0] == '\r' && first[1] != '\n'))
        return;
    std::size_t at = start + 1; // every chunk reads the byte before it
    unsigned chunksWithoutLineFeed = 0;
    while (at + chunkReach <= log.end) {
        ChunkFacts facts = examineChunkQuickly(data + at, columns);
        if (facts.suspect)
            break;
        // A line longer than a piece spans two whole chunks without a line feed.
        chunksWithoutLineFeed = facts.lineFeed ? 0 : chunksWithoutLineFeed + 1;
        if (chunksWithoutLineFeed == 2)
            break;
        at += chunkSize;
    }
    // Every line that ends before the first chunk not cleared is passed over.
    if (const char* lineFeed = lastLineFeed(data + start, at - start))
        log.begin = static_cast<std::size_t>(lineFeed - data) + 1;
}

} // namespace

ChunkFacts examineChunkPlainly(const char* chunk, DayColumns columns)
{
    ChunkFacts facts;
    for (std::size_t i = 0; i < chunkSize; ++i) {
        const char* at = chunk + i;
        bool lineStart = at[-1] == '\n';
        bool dated = lineStart && at[3] == columns.dayDigit && at[7] == columns.monthLetter;
        bool strayCarriageReturn = at[0] == '\r' && at[1] != '\n';
        facts.suspect = facts.suspect || dated || strayCarriageReturn;
        facts.lineFeed = facts.lineFeed || lineStart;
    }
    return facts;
}

ChunkFacts examineChunk(const char* chunk, DayColumns columns) { return examineChunkQuickly(chunk, columns); }

std::optional<std::string_view> readLineOfDay(LogReader& log, const DateKey& key)
{
    const DayColumns columns{key.text[1], key.text[5]};
    for (;;) {
        passOverLinesOfOtherDays(log, columns);
        std::optional<std::string_view> line = readLogLine(log);
        if (!line || isLineOfDay(*line, key))
            return line;
    }
}

} // namespace kestrow
