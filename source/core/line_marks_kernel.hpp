// The marking pass, written once over several bytes at a time; no include guard, as it is
// meant to be included once per width, inside a namespace of that width's own, where `Bytes` (several
// bytes at once), `ByteMask` (where some of them are set) and `equalBytes` (where bytes equal a
// character) are defined. Two macros, undefined at the end, come with it: KESTROW_WIDTH_TARGET,
// the processor target the width needs, and KESTROW_GATHER_BITS, which sets bit i where byte i
// of a ByteMask is set. The includer includes line_marks.hpp, <bit>, <cstring> and
// <type_traits> first.

KESTROW_WIDTH_TARGET inline std::uint64_t maskOf(ByteMask bytes)
{
    using Bits = std::make_unsigned_t<decltype(KESTROW_GATHER_BITS(bytes))>;
    return static_cast<Bits>(KESTROW_GATHER_BITS(bytes));
}

constexpr std::size_t bytesPerVector = sizeof(Bytes);
static_assert(64 % bytesPerVector == 0);

KESTROW_WIDTH_TARGET inline Bytes loadBytes(const char* at)
{
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

// Line feeds, carriage returns, the line starts showing the day digits and those of lines
// longer than a piece (see LineMarks); whether a Ctrl-Z or a stray carriage return (one no line
// feed follows) stands anywhere. The vectors find the bytes, a word of marks at a time; the line
// starts near strays are left to line_marks.cpp, for the few blocks that hold strays.
template<bool withLineStarts>
KESTROW_WIDTH_TARGET BlockSummary markWords(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks)
{
    BlockSummary summary{size, false, 0, false};
    ByteMask anyEndOfFile{}, anyStray{};
    std::uint64_t anyLineFeed = 0;
    std::uint64_t lineFeedBefore = data[-1] == '\n' ? 1 : 0;
    std::size_t lineStart = 0; // of the line that runs into the word: after a line feed, or the block's start
    for (std::size_t word = 0; word * 64 < size; ++word) {
        const char* const first = data + word * 64;
        std::uint64_t lineFeeds = 0, carriageReturns = 0, dayDigitsAfter = 0;
#pragma GCC unroll 8
        for (std::size_t part = 0; part < 64 / bytesPerVector; ++part) {
            const char* const at = first + part * bytesPerVector;
            const Bytes bytes = loadBytes(at);
            const std::size_t shift = part * bytesPerVector;
            const ByteMask carriageReturnsHere = equalBytes(bytes, '\r');
            lineFeeds |= maskOf(equalBytes(bytes, '\n')) << shift;
            carriageReturns |= maskOf(carriageReturnsHere) << shift;
            anyEndOfFile |= equalBytes(bytes, 26);
            anyStray |= carriageReturnsHere & ~equalBytes(loadBytes(at + 1), '\n');
            if constexpr (withLineStarts) {
                const Bytes days = loadBytes(at + LogColumns::date), units = loadBytes(at + LogColumns::date + 1);
                dayDigitsAfter |= maskOf(equalBytes(days, dayDigits[0]) & equalBytes(units, dayDigits[1])) << shift;
            }
        }
        marks.lineFeeds[word] = lineFeeds;
        marks.carriageReturns[word] = carriageReturns;
        anyLineFeed |= lineFeeds;
        if constexpr (!withLineStarts)
            continue;
        const std::uint64_t starts = (lineFeeds << 1 | lineFeedBefore) & dayDigitsAfter;
        marks.lineStartsToVisit[word] = starts;
        summary.wordsWithLinesOfDay += starts != 0 ? 1 : 0;
        lineFeedBefore = lineFeeds >> 63;
        // Lines longer than a piece, marked without a jump where the processor counts zeros in
        // one instruction (the AVX2, AVX-512 and 64-bit ARM ways): where long lines stand, which
        // words hold no line feed is a guess the processor loses. A line is marked as soon as it
        // is known to be longer, and again, to no effect, in each word it runs through after
        // that. In a word without a line feed, firstLineFeed is the word's end (a count of 64
        // zeros) and lineStart stays.
        const std::size_t firstLineFeed = word * 64 + static_cast<std::size_t>(std::countr_zero(lineFeeds));
        const std::uint64_t longerThanAPiece = firstLineFeed - lineStart > longestPiece ? 1 : 0;
        marks.lineStartsToVisit[lineStart / 64] |= longerThanAPiece << (lineStart % 64);
        const std::size_t afterLastLineFeed = word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(lineFeeds));
        lineStart = lineFeeds != 0 ? afterLastLineFeed : lineStart;
    }
    // A line that runs on to the block's end through three whole words may be longer than a piece.
    const std::size_t words = (size + 63) / 64;
    if constexpr (withLineStarts) {
        if ((lineStart + 63) / 64 + 3 <= words)
            marks.lineStartsToVisit[lineStart / 64] |= std::uint64_t{1} << (lineStart % 64);
    }
    summary.strayCarriageReturn = maskOf(anyStray) != 0;
    summary.lineFeed = anyLineFeed != 0;
    if (maskOf(anyEndOfFile) != 0) {
        const void* endOfFile = std::memchr(data, 26, size);
        if (endOfFile != nullptr)
            summary.textEnd = static_cast<std::size_t>(static_cast<const char*>(endOfFile) - data);
    }
    return summary;
}

// Without line starts to mark, the day digits are not looked at: a loop of its own.
KESTROW_WIDTH_TARGET BlockSummary markBlock(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks)
{
    if (marks.lineStartsToVisit == nullptr)
        return markWords<false>(data, size, dayDigits, marks);
    return markWords<true>(data, size, dayDigits, marks);
}

#undef KESTROW_WIDTH_TARGET
#undef KESTROW_GATHER_BITS
