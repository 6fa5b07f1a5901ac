// The marking kernel, written once over several bytes at a time and compiled per width. For
// each word of marks (64 bytes of a block, bit i for byte i):
//
//   for each vector of the word (16 or 32 bytes, or 8 in a 64-bit word):
//       lineFeeds  |= movemask(bytes == '\n') << its offset in the word
//       unordinary |= andNot(bytes == '\r', next bytes == '\n') | bytes == Ctrl-Z
//   walk the lines whose line feeds stand in the word (line_walk.hpp)
//
// The same word's stray carriage returns (no line feed next: the marks of the carriage returns
// less those of the line feeds one byte on) give the copy of a text without them, a run from
// one to the next at a time; those marks, stored by markBlock, are what the tests hold every
// way's to.
//
// The kernel's contract: each width defines, in a namespace of its own, before it includes
// this file (no include guard: it is meant to be included once per width)
//   Bytes                           several bytes at once, loaded with memcpy
//   ByteMask                        a compare's result
//   equalBytes(Bytes, char)         the ByteMask of the bytes equal to a character
//   andNot(ByteMask, ByteMask)      the bytes set in the first and not in the second
//   KESTROW_MOVEMASK(mask)          an integer whose bit i is set where byte i of the mask is
//   KESTROW_WIDTH_TARGET            the processor target its functions are compiled for
// and includes line_walk.hpp, <cstring> and <type_traits> first. The two macros are undefined
// at the end.

KESTROW_WIDTH_TARGET inline std::uint64_t movemask(ByteMask bytes)
{
    using Bits = std::make_unsigned_t<decltype(KESTROW_MOVEMASK(bytes))>;
    return static_cast<Bits>(KESTROW_MOVEMASK(bytes));
}

constexpr std::size_t bytesPerVector = sizeof(Bytes);
static_assert(64 % bytesPerVector == 0);

// The marks of one character in the 64 bytes at `word`.
KESTROW_WIDTH_TARGET inline std::uint64_t marksOf(const char* word, char character)
{
    std::uint64_t marks = 0;
#pragma GCC unroll 8
    for (std::size_t part = 0; part < 64 / bytesPerVector; ++part) {
        Bytes bytes;
        std::memcpy(&bytes, word + part * bytesPerVector, sizeof bytes);
        marks |= movemask(equalBytes(bytes, character)) << part * bytesPerVector;
    }
    return marks;
}

KESTROW_WIDTH_TARGET void markBlock(const char* data, std::size_t size, LineMarks marks)
{
    for (std::size_t word = 0; word * 64 < size; ++word) {
        marks.lineFeeds[word] = marksOf(data + word * 64, '\n');
        marks.carriageReturns[word] = marksOf(data + word * 64, '\r');
    }
}

// The line feeds of the 64 bytes at `word`, and whether they hold a carriage return the next
// byte of which is no line feed, or a Ctrl-Z, added to `unordinary`.
KESTROW_WIDTH_TARGET inline std::uint64_t lineFeedsChecked(const char* word, ByteMask& unordinary)
{
    std::uint64_t lineFeeds = 0;
#pragma GCC unroll 8
    for (std::size_t part = 0; part < 64 / bytesPerVector; ++part) {
        Bytes bytes, next;
        std::memcpy(&bytes, word + part * bytesPerVector, sizeof bytes);
        std::memcpy(&next, word + part * bytesPerVector + 1, sizeof next);
        lineFeeds |= movemask(equalBytes(bytes, '\n')) << part * bytesPerVector;
        unordinary |= andNot(equalBytes(bytes, '\r'), equalBytes(next, '\n')) | equalBytes(bytes, 26); // Ctrl-Z
    }
    return lineFeeds;
}

// The words [word, end), the first of them after a whole word without a line feed if
// `runningOn`; returns whether the last line runs on past them. The same loop as the plain
// way's (line_marks.cpp).
[[gnu::always_inline]] KESTROW_WIDTH_TARGET inline bool walkWords(LineWalk& walk, char* word, char* end,
                                                                 bool runningOn, ByteMask& unordinary)
{
    for (; word < end; word += 64) {
        std::uint64_t lineFeeds = lineFeedsChecked(word, unordinary);
        if (lineFeeds == 0 || runningOn) [[unlikely]] {
            while (lineFeeds == 0) {
                word += 64;
                if (word >= end)
                    return true;
                lineFeeds = lineFeedsChecked(word, unordinary);
            }
            runningOn = false;
            lineFeeds = takeLineAfterAWholeWord(walk, word, lineFeeds);
            if (lineFeeds == 0)
                continue;
        }
        walkWord(walk, word, lineFeeds);
    }
    return false;
}

// The walk a value of its own, which the compiler keeps in registers: through a pointer, any
// store into the block could change it, as far as the compiler knows. The text is checked on
// the way; after its first 512 bytes, which tell text with carriage returns alone or inside
// its lines at once, the walk stops there if they are not ordinary.
KESTROW_WIDTH_TARGET LineWalk walkBlock(std::size_t size, LineWalk walk)
{
    ByteMask unordinary{};
    char* const first = walk.text + std::min<std::size_t>(size, 512);
    const bool runningOn = walkWords(walk, walk.text, first, false, unordinary);
    if (movemask(unordinary) == 0)
        walkWords(walk, first, walk.text + size, runningOn, unordinary);
    walk.unordinary = movemask(unordinary) != 0;
    return walk;
}

// The carriage returns of the 64 bytes at `word` that no line feed follows: the marks of the
// line feeds one byte on are those of the bytes that follow.
KESTROW_WIDTH_TARGET inline std::uint64_t strayCarriageReturnsOf(const char* word)
{
    return marksOf(word, '\r') & ~marksOf(word + 1, '\n');
}

KESTROW_WIDTH_TARGET std::size_t copyWithoutStrayCarriageReturns(const char* data, std::size_t size, char* into)
{
    char* out = into;
    for (const char* word = data; word < data + size; word += 64) {
        std::uint64_t strays = strayCarriageReturnsOf(word);
        // 64 bytes whatever a run's length: what follows it is written over by the next run.
        for (const char* from = word;; strays &= strays - 1) {
            const char* const stop = word + (strays == 0 ? 64 : std::countr_zero(strays));
            std::memcpy(out, from, 64);
            out += stop - from;
            if (strays == 0)
                break;
            from = stop + 1;
        }
    }
    // The zeros after the text in its last word were copied as characters.
    return static_cast<std::size_t>(out - into) - ((size + 63) / 64 * 64 - size);
}

#undef KESTROW_WIDTH_TARGET
#undef KESTROW_MOVEMASK
