#include "block_marks.hpp"

#include "mark_bits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KESTROW_X86 1
#include <immintrin.h>
#endif

namespace kestrow {

namespace {

constexpr char endOfFileMark = 26; // Ctrl-Z

// Bit i set when one of bits i to i + width - 1 of the two words, low word first, is set;
// `width` is at most 64.
inline std::uint64_t anyOfNext(std::uint64_t low, std::uint64_t high, std::size_t width)
{
    for (std::size_t covered = 1; covered < width;) {
        const std::size_t step = std::min(covered, width - covered);
        low |= low >> step | high << (64 - step);
        high |= high >> step;
        covered += step;
    }
    return low;
}

// What the marking carries from word to word.
struct MarkingState {
    // A stray carriage return among the first bytes of a line moves what stands in the compared
    // columns: among the first `byteReach` bytes the fixed bytes, among the first `setReach`
    // the set's character. Such lines are worth a look: all, or those that show the fixed
    // bytes as they stand.
    std::size_t byteReach = 0;
    std::size_t setReach = 0;
    std::uint64_t startCarried = 1; // whether the next word's first byte starts a line: the block's first does
    std::size_t longLine = ~std::size_t{0};
    std::uint64_t lineFeedsBefore = ~std::uint64_t{0}; // the last word's
    // The start of the line that runs on, once it has held two whole words without a line feed.
    static constexpr std::size_t noStart = ~std::size_t{0};
    std::size_t longStart = noStart;
    bool longLineMarked = false; // the line that runs on has been marked as long
    std::uint64_t anyStrays = 0; // the strays of every word so far, or-ed
};

MarkingState markingState(const PieceColumns& columns)
{
    MarkingState state;
    for (std::size_t i = 0; i < columns.byteCount; ++i)
        state.byteReach = std::max<std::size_t>(state.byteReach, columns.bytes[i].column + 1u);
    state.setReach = columns.anyCharacter ? 0 : columns.setColumn + 1u;
    state.longLine = columns.longLine;
    return state;
}

// anyOfNext for a width known when built, for a word or a vector of words alike. Taken and
// given by reference: a vector passed by value would change the calling convention where the
// processor's wider registers are not asked for.
template<std::size_t covered, std::size_t width, typename Words>
[[gnu::always_inline]] inline void widenToNext(Words& low, Words& high)
{
    if constexpr (covered < width) {
        constexpr std::size_t step = std::min(covered, width - covered);
        low |= low >> step | high << (64 - step);
        high |= high >> step;
        widenToNext<covered + step, width>(low, high);
    }
}

// Into `lookAt`, the line starts of the words whose strays are `low` (the next words' `high`)
// that those strays may have hidden.
template<std::size_t byteReach, std::size_t setReach, typename Words>
[[gnu::always_inline]] inline void addNearStrays(Words& lookAt, const Words& low, const Words& high,
                                                 const Words& starts, const Words& startsShowingBytes)
{
    if constexpr (byteReach > 0) {
        Words near = low, nextNear = high;
        widenToNext<1, byteReach>(near, nextNear);
        lookAt |= starts & near;
    }
    if constexpr (setReach > 0) {
        Words near = low, nextNear = high;
        widenToNext<1, setReach>(near, nextNear);
        lookAt |= startsShowingBytes & near;
    }
}

// One word of the pass; the word after the last holds no stray.
template<std::size_t byteReach, std::size_t setReach>
[[gnu::always_inline]] inline void lookNearStraysAt(BlockMarks marks, std::size_t word, std::size_t words)
{
    const std::uint64_t high = word + 1 < words ? marks.strayCarriageReturns[word + 1] : 0;
    const std::uint64_t starts = lineStartsIn(marks.lineFeeds, word);
    addNearStrays<byteReach, setReach>(marks.lookAt[word], marks.strayCarriageReturns[word], high, starts,
                                       marks.startsShowingBytes[word]);
}

// The pass over words [0, words), `Words` at a time where they have a word before and after.
template<typename Words, std::size_t byteReach, std::size_t setReach>
[[gnu::always_inline]] inline void lookNearStraysBy(BlockMarks marks, std::size_t words)
{
    constexpr std::size_t lanes = sizeof(Words) / sizeof(std::uint64_t);
    if (words == 0)
        return;
    lookNearStraysAt<byteReach, setReach>(marks, 0, words);
    std::size_t word = 1;
    if constexpr (lanes > 1) {
        for (; word + lanes < words; word += lanes) {
            Words low, high, lineFeeds, lineFeedsBefore, startsShowingBytes, lookAt;
            std::memcpy(&low, marks.strayCarriageReturns + word, sizeof low);
            std::memcpy(&high, marks.strayCarriageReturns + word + 1, sizeof high);
            std::memcpy(&lineFeeds, marks.lineFeeds + word, sizeof lineFeeds);
            std::memcpy(&lineFeedsBefore, marks.lineFeeds + word - 1, sizeof lineFeedsBefore);
            std::memcpy(&startsShowingBytes, marks.startsShowingBytes + word, sizeof startsShowingBytes);
            std::memcpy(&lookAt, marks.lookAt + word, sizeof lookAt);
            const Words starts = lineFeeds << 1 | lineFeedsBefore >> 63;
            addNearStrays<byteReach, setReach>(lookAt, low, high, starts, startsShowingBytes);
            std::memcpy(marks.lookAt + word, &lookAt, sizeof lookAt);
        }
    }
    for (; word < words; ++word)
        lookNearStraysAt<byteReach, setReach>(marks, word, words);
}

// Adds the lines that stray carriage returns near their start may have hidden (see
// MarkingState), once a block is marked, in a pass of its own: this way for any reach.
inline void lookNearStraysPlainly(BlockMarks marks, std::size_t words, const MarkingState& state)
{
    for (std::size_t word = 0; word < words; ++word) {
        const std::uint64_t low = marks.strayCarriageReturns[word];
        const std::uint64_t high = word + 1 < words ? marks.strayCarriageReturns[word + 1] : 0;
        const std::uint64_t starts = lineStartsIn(marks.lineFeeds, word);
        if (state.byteReach > 0)
            marks.lookAt[word] |= starts & anyOfNext(low, high, state.byteReach);
        if (state.setReach > 0)
            marks.lookAt[word] |= marks.startsShowingBytes[word] & anyOfNext(low, high, state.setReach);
    }
}

// The same, quickly for the reach of the reader's columns: the day's digits, and a message's
// first character.
template<typename Words>
[[gnu::always_inline]] inline void lookNearStrays(BlockMarks marks, std::size_t words, const MarkingState& state)
{
    if (state.byteReach == 4 && state.setReach == 24)
        return lookNearStraysBy<Words, 4, 24>(marks, words);
    if (state.byteReach == 4 && state.setReach == 0)
        return lookNearStraysBy<Words, 4, 0>(marks, words);
    lookNearStraysPlainly(marks, words, state);
}

// Stores one word of marks with its look-at marks: `showingBytes` and `showingSet` tell
// which bytes start a line that shows the fixed bytes and the set's character. A long line is
// marked at its start, in an earlier word.
[[gnu::always_inline]] inline void storeLookAt(BlockMarks marks, std::size_t word, std::uint64_t lineFeeds,
                                               std::uint64_t carriageReturns, std::uint64_t lineFeedsAfter,
                                               std::uint64_t showingBytes, std::uint64_t showingSet,
                                               MarkingState& state)
{
    const std::uint64_t starts = lineFeeds << 1 | state.startCarried;
    state.startCarried = lineFeeds >> 63;
    // Only a line that holds two whole words without a line feed can run on for 191 bytes or
    // more: its start is looked up then, and its length followed until it is known.
    if ((lineFeeds | state.lineFeedsBefore) == 0 && state.longStart == MarkingState::noStart &&
        !state.longLineMarked) [[unlikely]] {
        state.longStart = 0;
        for (std::size_t before = word - 1; before-- > 0;)
            if (marks.lineFeeds[before] != 0) {
                state.longStart = before * 64 + 64 - static_cast<std::size_t>(std::countl_zero(marks.lineFeeds[before]));
                break;
            }
    }
    if (state.longStart != MarkingState::noStart) [[unlikely]] {
        // Without a line feed in the word the line runs on at least to its end.
        const std::size_t reached = word * 64 + static_cast<std::size_t>(std::countr_zero(lineFeeds));
        if (reached - state.longStart >= state.longLine) {
            marks.lookAt[state.longStart / 64] |= std::uint64_t{1} << (state.longStart % 64);
            state.longLineMarked = true;
            state.longStart = MarkingState::noStart;
        } else if (lineFeeds != 0) {
            state.longStart = MarkingState::noStart;
        }
    }
    state.longLineMarked = state.longLineMarked && lineFeeds == 0;
    state.lineFeedsBefore = lineFeeds;
    const std::uint64_t strays = carriageReturns & ~lineFeedsAfter;
    marks.lineFeeds[word] = lineFeeds;
    marks.carriageReturns[word] = carriageReturns;
    marks.strayCarriageReturns[word] = strays;
    marks.lookAt[word] = starts & showingBytes & showingSet;
    marks.startsShowingBytes[word] = starts & showingBytes;
    state.anyStrays |= strays;
}

// Stores one word of marks, with look-at marks when asked; true when the word holds a Ctrl-Z
// before `size`.
template<bool markLookAt>
[[gnu::always_inline]] inline bool storeWord(BlockMarks marks, std::size_t word, std::uint64_t lineFeeds,
                                             std::uint64_t carriageReturns, std::uint64_t lineFeedsAfter,
                                             std::uint64_t endMarks, std::uint64_t showingBytes,
                                             std::uint64_t showingSet, std::size_t size, std::size_t& end,
                                             MarkingState& state)
{
    if constexpr (!markLookAt) {
        marks.lineFeeds[word] = lineFeeds;
        marks.carriageReturns[word] = carriageReturns;
        marks.strayCarriageReturns[word] = carriageReturns & ~lineFeedsAfter;
    } else {
        storeLookAt(marks, word, lineFeeds, carriageReturns, lineFeedsAfter, showingBytes, showingSet, state);
    }
    if (endMarks == 0) [[likely]]
        return false;
    std::size_t at = word * 64 + static_cast<std::size_t>(std::countr_zero(endMarks));
    if (at >= size)
        return false;
    end = at;
    return true;
}

// The same, asking at each word whether look-at marks are wanted: for the ways that are slow
// anyway.
inline bool storeWordAsAsked(BlockMarks marks, std::size_t word, std::uint64_t lineFeeds, std::uint64_t carriageReturns,
                             std::uint64_t lineFeedsAfter, std::uint64_t endMarks, std::uint64_t showingBytes,
                             std::uint64_t showingSet, std::size_t size, std::size_t& end, MarkingState& state)
{
    if (marks.lookAt != nullptr)
        return storeWord<true>(marks, word, lineFeeds, carriageReturns, lineFeedsAfter, endMarks, showingBytes,
                               showingSet, size, end, state);
    return storeWord<false>(marks, word, lineFeeds, carriageReturns, lineFeedsAfter, endMarks, showingBytes,
                            showingSet, size, end, state);
}

// After the last word marked, `Words` at a time; the plain loop, which the others are held
// against, asks for no words at all.
template<typename Words>
[[gnu::always_inline]] inline void finishMarking(BlockMarks marks, std::size_t wordsMarked, const MarkingState& state)
{
    if (marks.lookAt == nullptr || state.anyStrays == 0 || state.byteReach + state.setReach == 0)
        return;
    if constexpr (std::is_void_v<Words>)
        lookNearStraysPlainly(marks, wordsMarked, state);
    else
        lookNearStrays<Words>(marks, wordsMarked, state);
}

// Bit i set when byte i + 1 is a line feed: the word's own line feeds moved down one, and
// the first byte of the next chunk.
inline std::uint64_t lineFeedsAfter(std::uint64_t lineFeeds, const char* chunk)
{
    return lineFeeds >> 1 | std::uint64_t{chunk[64] == '\n'} << 63;
}

bool showsBytes(const char* line, const PieceColumns& columns)
{
    for (std::size_t i = 0; i < columns.byteCount; ++i)
        if (line[columns.bytes[i].column] != columns.bytes[i].value)
            return false;
    return true;
}

bool showsSet(const char* line, const PieceColumns& columns)
{
    return columns.anyCharacter || columns.set[static_cast<unsigned char>(line[columns.setColumn])];
}

std::size_t markPlainly(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns)
{
    std::size_t end = size;
    MarkingState state = markingState(columns);
    std::size_t word = 0;
    for (; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        std::uint64_t lineFeeds = 0, carriageReturns = 0, endMarks = 0;
        for (unsigned i = 0; i < 64; ++i) {
            lineFeeds |= std::uint64_t{chunk[i] == '\n'} << i;
            carriageReturns |= std::uint64_t{chunk[i] == '\r'} << i;
            endMarks |= std::uint64_t{chunk[i] == endOfFileMark} << i;
        }
        std::uint64_t showingBytes = 0, showingSet = 0;
        for (std::uint64_t bits = lineFeeds << 1 | state.startCarried; bits != 0; bits &= bits - 1) {
            const auto at = static_cast<unsigned>(std::countr_zero(bits));
            showingBytes |= std::uint64_t{showsBytes(chunk + at, columns)} << at;
            showingSet |= std::uint64_t{showsSet(chunk + at, columns)} << at;
        }
        if (storeWordAsAsked(marks, word, lineFeeds, carriageReturns, lineFeedsAfter(lineFeeds, chunk), endMarks,
                             showingBytes, showingSet, size, end, state)) {
            ++word;
            break;
        }
    }
    finishMarking<void>(marks, word, state);
    return end;
}

#if defined(KESTROW_X86)

// Vectors of words of marks, for the pass that adds the lines near stray carriage returns:
// it reads each word's neighbours and carries nothing, so it takes several words at once.
typedef std::uint64_t FourWords __attribute__((vector_size(32)));
typedef std::uint64_t EightWords __attribute__((vector_size(64)));

// The block may have just been written by the reading thread, on another processor, from
// where the processor's own guesses fetch it too late: asked for 16 words ahead, the main
// thread took 5 to 10 % less time over history and cr-inside logs.
inline void fetchAhead(const char* chunk) { __builtin_prefetch(chunk + 1024); }

// The set of characters as two tables of nibbles: character c is in it when the entries of its
// low and its high nibble share a bit. Exact for up to 8 characters, more for a larger set.
struct NibbleTables {
    std::array<std::uint8_t, 16> low{}, high{};
};

NibbleTables nibbleTables(const PieceColumns& columns)
{
    NibbleTables tables;
    unsigned member = 0;
    for (unsigned c = 0; c < 256; ++c) {
        if (!columns.set[c])
            continue;
        const auto bit = static_cast<std::uint8_t>(1u << (member++ % 8));
        tables.low[c & 15] |= bit;
        tables.high[c >> 4] |= bit;
    }
    return tables;
}

// The fixed bytes, every slot compared: the unused repeat the first. Where there are none the
// slots mean nothing; the markings then compare no bytes at all.
struct FixedBytes {
    std::array<std::uint8_t, PieceColumns::mostBytes> columns{};
    std::array<char, PieceColumns::mostBytes> values{};
    bool any = false;
};

FixedBytes fixedBytes(const PieceColumns& columns)
{
    FixedBytes fixed;
    fixed.any = columns.byteCount > 0;
    for (std::size_t i = 0; i < PieceColumns::mostBytes; ++i) {
        const PieceColumns::Byte& byte = columns.bytes[i < columns.byteCount ? i : 0];
        fixed.columns[i] = byte.column;
        fixed.values[i] = byte.value;
    }
    return fixed;
}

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

// SSE2 has no byte shuffle for the set of characters: it compares the fixed bytes alone.
[[gnu::target("sse2")]] std::size_t markSse2(const char* data, std::size_t size, BlockMarks marks,
                                             const PieceColumns& columns)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endMark = _mm_set1_epi8(endOfFileMark);
    const FixedBytes fixed = fixedBytes(columns);
    __m128i wanted[PieceColumns::mostBytes];
    for (std::size_t i = 0; i < PieceColumns::mostBytes; ++i)
        wanted[i] = _mm_set1_epi8(fixed.values[i]);
    std::size_t end = size;
    MarkingState state = markingState(columns);
    std::size_t word = 0;
    for (; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        fetchAhead(chunk);
        const std::uint64_t lineFeeds = equalBits64Sse2(chunk, lineFeed);
        std::uint64_t shows = ~std::uint64_t{0};
        if (fixed.any)
            for (std::size_t i = 0; i < PieceColumns::mostBytes; ++i)
                shows &= equalBits64Sse2(chunk + fixed.columns[i], wanted[i]);
        const std::uint64_t carriageReturns = equalBits64Sse2(chunk, carriageReturn);
        const std::uint64_t endMarks = equalBits64Sse2(chunk, endMark);
        if (storeWordAsAsked(marks, word, lineFeeds, carriageReturns, lineFeedsAfter(lineFeeds, chunk), endMarks, shows,
                             ~std::uint64_t{0}, size, end, state)) {
            ++word;
            break;
        }
    }
    finishMarking<std::uint64_t>(marks, word, state);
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

[[gnu::target("avx2")]] inline __m256i equalBytes256(const char* at, __m256i byte)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), byte);
}

struct Wanted256 {
    __m256i values[PieceColumns::mostBytes];
    __m256i low, high;
};

template<bool compareBytes>
[[gnu::target("avx2")]] inline std::uint64_t showingBytes32(const char* at, const FixedBytes& fixed,
                                                           const Wanted256& wanted)
{
    if constexpr (!compareBytes)
        return ~std::uint32_t{0};
    __m256i shows = _mm256_and_si256(equalBytes256(at + fixed.columns[0], wanted.values[0]),
                                     equalBytes256(at + fixed.columns[1], wanted.values[1]));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(shows));
}

template<bool compareSet>
[[gnu::target("avx2")]] inline std::uint64_t showingSet32(const char* at, const Wanted256& wanted)
{
    if constexpr (!compareSet)
        return ~std::uint32_t{0};
    const __m256i nibble = _mm256_set1_epi8(15);
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    __m256i low = _mm256_shuffle_epi8(wanted.low, _mm256_and_si256(bytes, nibble));
    __m256i high = _mm256_shuffle_epi8(wanted.high, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble));
    __m256i outside = _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
    return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(outside));
}

template<bool markLookAt, bool compareBytes, bool compareSet>
[[gnu::target("avx2")]] std::size_t markAvx2With(const char* data, std::size_t size, BlockMarks marks,
                                                 const PieceColumns& columns)
{
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    const __m256i carriageReturn = _mm256_set1_epi8('\r');
    const __m256i endMark = _mm256_set1_epi8(endOfFileMark);
    const FixedBytes fixed = fixedBytes(columns);
    Wanted256 wanted;
    for (std::size_t i = 0; i < PieceColumns::mostBytes; ++i)
        wanted.values[i] = _mm256_set1_epi8(fixed.values[i]);
    const NibbleTables tables = compareSet ? nibbleTables(columns) : NibbleTables{};
    wanted.low = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.low.data())));
    wanted.high = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.high.data())));
    const std::size_t setColumn = columns.setColumn;
    std::size_t end = size;
    MarkingState state = markingState(columns);
    std::size_t word = 0;
    for (; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        fetchAhead(chunk);
        const std::uint64_t lineFeeds = equalBits64Avx2(chunk, lineFeed);
        const std::uint64_t showingBytes =
            showingBytes32<compareBytes>(chunk, fixed, wanted) |
            showingBytes32<compareBytes>(chunk + 32, fixed, wanted) << 32;
        const std::uint64_t showingSet = showingSet32<compareSet>(chunk + setColumn, wanted) |
                                         showingSet32<compareSet>(chunk + 32 + setColumn, wanted) << 32;
        if (storeWord<markLookAt>(marks, word, lineFeeds, equalBits64Avx2(chunk, carriageReturn),
                                  lineFeedsAfter(lineFeeds, chunk), equalBits64Avx2(chunk, endMark), showingBytes,
                                  showingSet, size, end, state)) {
            ++word;
            break;
        }
    }
    finishMarking<FourWords>(marks, word, state);
    return end;
}

template<bool markLookAt, bool compareBytes, bool compareSet>
[[gnu::target("avx512f,avx512bw")]] std::size_t markAvx512With(const char* data, std::size_t size, BlockMarks marks,
                                                               const PieceColumns& columns)
{
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    const __m512i carriageReturn = _mm512_set1_epi8('\r');
    const __m512i endMark = _mm512_set1_epi8(endOfFileMark);
    const __m512i nibble = _mm512_set1_epi8(15);
    const FixedBytes fixed = fixedBytes(columns);
    __m512i wanted[PieceColumns::mostBytes];
    for (std::size_t i = 0; i < PieceColumns::mostBytes; ++i)
        wanted[i] = _mm512_set1_epi8(fixed.values[i]);
    const NibbleTables tables = compareSet ? nibbleTables(columns) : NibbleTables{};
    const __m512i lowTable = _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.low.data())));
    const __m512i highTable =
        _mm512_broadcast_i32x4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(tables.high.data())));
    const std::size_t setColumn = columns.setColumn;
    const std::size_t column0 = fixed.columns[0], column1 = fixed.columns[1];
    std::size_t end = size;
    MarkingState state = markingState(columns);
    std::size_t word = 0;
    for (; word * 64 < size; ++word) {
        const char* chunk = data + word * 64;
        fetchAhead(chunk);
        __m512i bytes = _mm512_loadu_si512(chunk);
        const std::uint64_t lineFeeds = _mm512_cmpeq_epi8_mask(bytes, lineFeed);
        std::uint64_t showingBytes = ~std::uint64_t{0};
        std::uint64_t showingSet = ~std::uint64_t{0};
        if constexpr (compareBytes) {
            showingBytes = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk + column0), wanted[0]) &
                           _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(chunk + column1), wanted[1]);
        }
        if constexpr (compareSet) {
            __m512i set = _mm512_loadu_si512(chunk + setColumn);
            __m512i low = _mm512_shuffle_epi8(lowTable, _mm512_and_si512(set, nibble));
            __m512i high = _mm512_shuffle_epi8(highTable, _mm512_and_si512(_mm512_srli_epi16(set, 4), nibble));
            showingSet = _mm512_test_epi8_mask(low, high);
        }
        if (storeWord<markLookAt>(marks, word, lineFeeds, _mm512_cmpeq_epi8_mask(bytes, carriageReturn),
                                  lineFeedsAfter(lineFeeds, chunk), _mm512_cmpeq_epi8_mask(bytes, endMark), showingBytes,
                                  showingSet, size, end, state)) {
            ++word;
            break;
        }
    }
    finishMarking<EightWords>(marks, word, state);
    return end;
}

// Built for each way of comparing columns, so that the loop holds no test of which.
template<template<bool, bool, bool> typename Marking>
std::size_t markComparing(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns)
{
    if (marks.lookAt == nullptr)
        return Marking<false, false, false>::mark(data, size, marks, columns);
    const bool bytes = columns.byteCount > 0;
    if (columns.anyCharacter)
        return bytes ? Marking<true, true, false>::mark(data, size, marks, columns)
                     : Marking<true, false, false>::mark(data, size, marks, columns);
    return bytes ? Marking<true, true, true>::mark(data, size, marks, columns)
                 : Marking<true, false, true>::mark(data, size, marks, columns);
}

template<bool markLookAt, bool compareBytes, bool compareSet>
struct Avx2Marking {
    static std::size_t mark(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns)
    {
        return markAvx2With<markLookAt, compareBytes, compareSet>(data, size, marks, columns);
    }
};

template<bool markLookAt, bool compareBytes, bool compareSet>
struct Avx512Marking {
    static std::size_t mark(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns)
    {
        return markAvx512With<markLookAt, compareBytes, compareSet>(data, size, marks, columns);
    }
};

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

std::size_t markBlockWith(BlockMarking way, const char* data, std::size_t size, BlockMarks marks,
                          const PieceColumns& columns)
{
    switch (way) {
#if defined(KESTROW_X86)
    case BlockMarking::sse2:
        return markSse2(data, size, marks, columns);
    case BlockMarking::avx2:
        return markComparing<Avx2Marking>(data, size, marks, columns);
    case BlockMarking::avx512:
        return markComparing<Avx512Marking>(data, size, marks, columns);
#endif
    default:
        return markPlainly(data, size, marks, columns);
    }
}

std::size_t markBlock(const char* data, std::size_t size, BlockMarks marks, const PieceColumns& columns)
{
    return markBlockWith(chosenMarking, data, size, marks, columns);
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
