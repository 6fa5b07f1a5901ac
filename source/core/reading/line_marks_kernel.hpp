// The marking kernel: one pass over a block that sets, one bit per byte, the marks the walks
// need (see LineMarks), written once over several bytes at a time and compiled per width.
//
// The algorithm, for each word of marks (64 bytes of the block, bit i for byte i):
//
//   for each vector of the word (16 or 32 bytes, or 8 in a 64-bit word):
//       lineFeeds       |= movemask(bytes == '\n') << its offset in the word
//       carriageReturns |= movemask(bytes == '\r') << ...
//       dayDigitsAfter  |= movemask(bytes 2 further on == day[0] & bytes 3 further on == day[1]) << ...
//       anyCtrlZ |= bytes == 26;  anyStray |= bytes == '\r' & bytes 1 further on != '\n'
//   lineStarts        = follows(lineFeeds, lineFeeds of the word before)   // the bytes after line feeds
//   lineStartsToVisit = lineStarts & dayDigitsAfter
//   lineStartsToVisit[start of the line running into this word] |= its first line feed is more
//                       than a piece (254 bytes) after it          // branchless
//
// and, after the last word, whether a Ctrl-Z or a stray carriage return (one that no line feed
// follows) stands anywhere. The few blocks that hold either get a second look: for a Ctrl-Z at
// the end of this kernel (memchr finds the first, where the text ends), for a stray in
// line_marks.cpp (addLineStartsNearStrays marks the line starts it moves).
// Drawn for a block of three lines of a day whose digits are "05", the byte before it a line
// feed (␍ a carriage return, ␊ a line feed; the bits in the order of the bytes):
//
//   text              + 05 Jan 09:07␍␊+ 04 Jan 09:08␍␊+ 05 Jan␍ 10:05␊
//   lineFeeds         _______________1_______________1_______________1
//   carriageReturns   ______________1_______________1_________1_______
//   dayDigitsAfter    1_______________________________1__________1____
//   lineStarts        1_______________1_______________1_______________
//   lineStartsToVisit 1_______________________________1_______________
//   strays            ________________________________________1_______
//
// The kernel's contract: each width defines, in a namespace of its own, before it includes
// this file (no include guard: it is meant to be included once per width)
//   Bytes                           several bytes at once, loaded with memcpy
//   ByteMask                        a compare's result; &, | and ~ work on it
//   equalBytes(Bytes, char)         the ByteMask of the bytes equal to a character
//   KESTROW_MOVEMASK(mask)          an integer whose bit i is set where byte i of the mask is
//   KESTROW_WIDTH_TARGET            the processor target its functions are compiled for
// and includes line_marks.hpp, mark_words.hpp, <cstring> and <type_traits> first. The two
// macros are undefined at the end.

KESTROW_WIDTH_TARGET inline std::uint64_t movemask(ByteMask bytes)
{
    using Bits = std::make_unsigned_t<decltype(KESTROW_MOVEMASK(bytes))>;
    return static_cast<Bits>(KESTROW_MOVEMASK(bytes));
}

constexpr std::size_t bytesPerVector = sizeof(Bytes);
static_assert(64 % bytesPerVector == 0);

KESTROW_WIDTH_TARGET inline Bytes loadBytes(const char* at)
{
    Bytes bytes;
    std::memcpy(&bytes, at, sizeof bytes);
    return bytes;
}

template<bool withLineStarts>
KESTROW_WIDTH_TARGET BlockSummary markWords(const char* data, std::size_t size, std::array<char, 2> dayDigits, LineMarks marks)
{
    BlockSummary summary{size, false, 0, false};
    ByteMask anyEndOfFile{}, anyStray{};
    std::uint64_t anyLineFeed = 0;
    // The line feeds of the word before; for the first, the byte before the block.
    std::uint64_t previousLineFeeds = data[-1] == '\n' ? std::uint64_t{1} << 63 : 0;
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
            lineFeeds |= movemask(equalBytes(bytes, '\n')) << shift;
            carriageReturns |= movemask(carriageReturnsHere) << shift;
            anyEndOfFile |= equalBytes(bytes, 26);
            anyStray |= carriageReturnsHere & ~equalBytes(loadBytes(at + 1), '\n');
            if constexpr (withLineStarts) {
                const Bytes days = loadBytes(at + LogColumns::date), units = loadBytes(at + LogColumns::date + 1);
                dayDigitsAfter |= movemask(equalBytes(days, dayDigits[0]) & equalBytes(units, dayDigits[1])) << shift;
            }
        }
        marks.lineFeeds[word] = lineFeeds;
        marks.carriageReturns[word] = carriageReturns;
        anyLineFeed |= lineFeeds;
        if constexpr (!withLineStarts)
            continue;
        const std::uint64_t starts = follows(lineFeeds, previousLineFeeds) & dayDigitsAfter;
        marks.lineStartsToVisit[word] = starts;
        summary.wordsWithLinesOfDay += starts != 0 ? 1 : 0;
        previousLineFeeds = lineFeeds;
        // Lines longer than a piece, marked with no branch on whether the word holds a line feed:
        // where long lines stand, that is a guess the processor loses. Every way runs this same
        // code; the compiler keeps it free of jumps where one instruction counts the zeros of a
        // word and gives 64 for a word of zeros: in the AVX2 way (TZCNT, LZCNT) and in both ways
        // of 64-bit ARM (NEON and SWAR: RBIT, CLZ). GCC 12 puts a jump around the count in the
        // SSE2 way and in SWAR on x86-64 (BSR, undefined for a word of zeros) and on 32-bit ARM
        // (a library call for the trailing zeros): the marks are the same, only slower where long
        // lines stand. A line is marked as soon as it is known to be longer, and again, to no
        // effect, in each word it runs through after that. In a word without a line feed,
        // firstLineFeed is the word's end (a count of 64 zeros) and lineStart stays.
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
    summary.strayCarriageReturn = movemask(anyStray) != 0;
    summary.lineFeed = anyLineFeed != 0;
    if (movemask(anyEndOfFile) != 0) {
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
#undef KESTROW_MOVEMASK
