#include "block_walk.hpp"

#include "block_marks.hpp"
#include "log_fields.hpp"
#include "mark_bits.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define KESTROW_X86 1
#endif

namespace kestrow {

namespace {

inline std::uint64_t loadWord(const char* at)
{
    std::uint64_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

constexpr std::array<bool, 256> everyCharacter = [] {
    std::array<bool, 256> all{};
    all.fill(true);
    return all;
}();

} // namespace

DayFilter filterOf(const DateKey* day, const LineSieve* sieve)
{
    DayFilter filter;
    filter.messageStarts = everyCharacter.data();
    if (day == nullptr)
        return filter;
    char columns[8] = {};
    char mask[8] = {};
    std::memcpy(columns, day->text.data(), day->text.size());
    std::memset(mask, 0xFF, day->text.size());
    filter.columns = loadWord(columns);
    filter.mask = loadWord(mask);
    if (sieve != nullptr) {
        std::memcpy(&filter.tag, sieve->tag.data(), sizeof filter.tag);
        filter.tagMask = ~std::uint32_t{0};
        filter.messageStarts = sieve->messageStarts.data();
    }
    return filter;
}

namespace {

// Whether a whole line shows what the sieve asks for; past a short line's end the bytes may
// show anything, but such a line is no line the sieve is asked for anyway.
inline bool sieved(const char* line, DayFilter filter)
{
    std::uint32_t tag;
    std::memcpy(&tag, line + 18, sizeof tag);
    return (static_cast<unsigned>(((tag ^ filter.tag) & filter.tagMask) == 0) &
            static_cast<unsigned>(filter.messageStarts[static_cast<unsigned char>(line[23])])) != 0;
}

template<bool everyPiece>
inline bool passes(const char* piece, std::size_t length, DayFilter filter)
{
    if constexpr (everyPiece)
        return true;
    return length >= shortestCutLine && ((loadWord(piece + 2) ^ filter.columns) & filter.mask) == 0;
}

// Bit 7 of each byte of `word` that is a carriage return, exactly (no carry crosses bytes).
inline std::uint64_t carriageReturnBytes(std::uint64_t word)
{
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = word ^ 0x0D0D0D0D0D0D0D0Du;
    return ~(((x & low7) + low7) | x | low7);
}

// Characters 2 to 9 of a piece of `size` bytes, its carriage returns left out, as loadWord
// gives them. Where it can, built in a register without a jump per byte: bytes stored one
// by one and loaded as a word would wait on each other.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::uint64_t columnsWithoutCarriageReturns(const char* piece, std::size_t size)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Mostly one carriage return stands among the first 11 bytes: the columns are then
        // the bytes before it and those after it, put together from two loads.
        if (size >= shortestCutLine) {
            const std::uint64_t low = carriageReturnBytes(loadWord(piece));
            const std::uint64_t high = carriageReturnBytes(loadWord(piece + 3)) & ~((std::uint64_t{1} << 40) - 1);
            if (countBits<bitInstructions>(low) + countBits<bitInstructions>(high) == 1) {
                const auto at = low != 0 ? static_cast<unsigned>(std::countr_zero(low) / 8)
                                         : static_cast<unsigned>(std::countr_zero(high) / 8 + 3);
                const std::uint64_t after = loadWord(piece + 3);
                if (at < 2)
                    return after;
                // The bytes of columns 2 to 9 that stand before the carriage return.
                const unsigned half = 4 * (at - 2);
                const std::uint64_t before = at >= 10 ? ~std::uint64_t{0} : ~((~std::uint64_t{0} << half) << half);
                return (loadWord(piece + 2) & before) | (after & ~before);
            }
        }
        std::uint64_t word = 0;
        std::uint64_t taken = 0;
        for (std::size_t at = 0; at < 16; ++at) {
            const auto byte = static_cast<unsigned char>(piece[at]);
            const std::uint64_t keep = static_cast<std::uint64_t>(byte != '\r') & static_cast<std::uint64_t>(taken < 8) &
                                       static_cast<std::uint64_t>(at < size);
            word |= (std::uint64_t{byte} << (8 * (taken & 7))) * keep;
            taken += keep;
        }
        if (taken == 8)
            return word >> 16;
    }
    char first[16] = {};
    for (std::size_t at = 0, taken = 0; taken < 10 && at < size; ++at)
        if (piece[at] != '\r')
            first[taken++] = piece[at];
    return loadWord(first + 2);
}

// A whole piece whose bytes [from, to) hold carriage returns and `length` other characters
// (0: not counted yet). Its date columns are looked at without the carriage returns; only a
// piece that is handed on is counted and copied together, toward its end, so that the marks
// of the bytes after it stay true.
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline void takeSlowPiece(LogReader& log, std::size_t from, std::size_t to, std::size_t length,
                                                DayFilter filter)
{
    char* data = log.block;
    if constexpr (!everyPiece) {
        if (to - from < shortestCutLine)
            return;
        std::uint64_t columns = 0;
        if (carriageReturnBytes(loadWord(data + from)) == 0)
            columns = loadWord(data + from + 2);
        else
            columns = columnsWithoutCarriageReturns<bitInstructions>(data + from, to - from);
        if (((columns ^ filter.columns) & filter.mask) != 0)
            return;
    }
    if (length == 0)
        length = (to - from) - countMarked<bitInstructions>(log.carriageReturns.data(), from, to);
    if (length == 0 || (!everyPiece && length < shortestCutLine))
        return;
    // Every byte is written, and kept by not moving on past a carriage return: no jump to guess.
    std::size_t into = to;
    for (std::size_t at = to; at > from; --at) {
        const char byte = data[at - 1];
        data[into - 1] = byte;
        into -= byte != '\r' ? 1 : 0;
    }
    log.batch[log.batchCount++] = std::string_view(data + into, length);
}

// The pieces of [pos, limit), which holds carriage returns not followed by a line feed and
// no line feed but perhaps its last byte; `whole` when the piece that reaches `limit` ends
// there. Returns where it stopped: at `limit`, at a piece that is not whole, or where the
// batch is full.
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline std::size_t takeSlowPiecesInline(LogReader& log, std::size_t pos, std::size_t limit,
                                                              bool whole, DayFilter filter)
{
    if (whole && limit - pos <= longestPiece) { // the common case: a line that is one piece
        if (log.batchCount >= batchCapacity)
            return pos;
        takeSlowPiece<everyPiece, bitInstructions>(log, pos, limit, 0, filter);
        return limit;
    }
    const std::uint64_t* carriageReturns = log.carriageReturns.data();
    while (pos < limit) {
        if (log.batchCount >= batchCapacity)
            return pos;
        std::size_t pieceEnd = pastNthUnmarked<bitInstructions>(carriageReturns, pos, limit, longestPiece);
        std::size_t length = longestPiece;
        if (pieceEnd == 0) {
            if (!whole)
                return pos;
            pieceEnd = limit;
            length = 0;
        }
        takeSlowPiece<everyPiece, bitInstructions>(log, pos, pieceEnd, length, filter);
        pos = pieceEnd;
    }
    return pos;
}

// Out of the walk's loop, so that the loop keeps its few values in registers; built like the
// walk, with and without the bit counting instruction.
template<bool everyPiece>
[[gnu::noinline]] std::size_t takeSlowPiecesPlainly(LogReader& log, std::size_t pos, std::size_t limit, bool whole,
                                                    DayFilter filter)
{
    return takeSlowPiecesInline<everyPiece, false>(log, pos, limit, whole, filter);
}

#if defined(KESTROW_X86)
template<bool everyPiece>
[[gnu::noinline, gnu::target("popcnt,bmi")]] std::size_t
takeSlowPiecesWithBitInstructions(LogReader& log, std::size_t pos, std::size_t limit, bool whole, DayFilter filter)
{
    return takeSlowPiecesInline<everyPiece, true>(log, pos, limit, whole, filter);
}
#endif

template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline std::size_t takeSlowPieces(LogReader& log, std::size_t pos, std::size_t limit, bool whole,
                                                        DayFilter filter)
{
#if defined(KESTROW_X86)
    if constexpr (bitInstructions)
        return takeSlowPiecesWithBitInstructions<everyPiece>(log, pos, limit, whole, filter);
#endif
    return takeSlowPiecesPlainly<everyPiece>(log, pos, limit, whole, filter);
}

// The pieces of a line of more than 254 characters that holds no stray carriage return:
// they lie at fixed places. Returns where it stopped: at `lineEnd`, or where the batch is full.
template<bool everyPiece>
[[gnu::noinline]] std::size_t takeLongLine(LogReader& log, std::size_t pos, std::size_t lineEnd, DayFilter filter)
{
    char* data = log.block;
    for (; pos < lineEnd; pos += longestPiece) {
        if (log.batchCount >= batchCapacity)
            return pos;
        std::size_t size = std::min(longestPiece, lineEnd - pos);
        if (pos + size == lineEnd)
            data[lineEnd - 1] = '\n';
        if (passes<everyPiece>(data + pos, size, filter))
            log.batch[log.batchCount++] = std::string_view(data + pos, size);
    }
    return lineEnd;
}

// Whether a line of one piece is surely of another day: its date columns, read past one
// carriage return among its first 8 bytes, do not hold the day's key.
inline bool isOtherDay(const char* line, DayFilter filter)
{
    std::uint64_t first = loadWord(line);
    if constexpr (std::endian::native == std::endian::little) {
        // The bytes before the first carriage return, then those after it; 8 when there is none.
        auto at = static_cast<unsigned>(std::countr_zero(carriageReturnBytes(first)) / 8);
        std::uint64_t before = ~((~std::uint64_t{0} << (4 * at)) << (4 * at));
        std::uint64_t without = (first & before) | (loadWord(line + 1) & ~before);
        return carriageReturnBytes(without) == 0 && (((without >> 16) ^ filter.columns) & filter.mask) != 0;
    }
    return carriageReturnBytes(first) == 0 && ((loadWord(line + 2) ^ filter.columns) & filter.mask) != 0;
}

// Hands on the pieces of one line [pos, lineFeed], exactly, whatever it holds. Returns false
// when the batch filled up before the line was done; log.begin then tells where to go on.
template<bool everyPiece, bool bitInstructions>
[[gnu::noinline]] bool takeLine(LogReader& log, std::size_t pos, std::size_t lineFeed, DayFilter filter)
{
    char* const data = log.block;
    if (nextMarked(log.strayCarriageReturns.data(), pos, lineFeed) < lineFeed) {
        if (!everyPiece && lineFeed + 1 - pos <= longestPiece && isOtherDay(data + pos, filter))
            return true;
        std::size_t stop = takeSlowPieces<everyPiece, bitInstructions>(log, pos, lineFeed + 1, true, filter);
        log.begin = stop;
        return stop > lineFeed;
    }
    const std::size_t carriageReturn = lineFeed > pos && data[lineFeed - 1] == '\r' ? 1 : 0;
    const std::size_t length = lineFeed + 1 - pos - carriageReturn;
    char* const piece = data + pos;
    if (length > longestPiece) {
        std::size_t stop = takeLongLine<everyPiece>(log, pos, pos + length, filter);
        log.begin = stop;
        return stop == pos + length;
    }
    if (log.batchCount >= batchCapacity) {
        log.begin = pos;
        return false;
    }
    piece[length - 1] = '\n';
    if (everyPiece || (passes<everyPiece>(piece, length, filter) && sieved(piece, filter)))
        log.batch[log.batchCount++] = std::string_view(piece, length);
    return true;
}

// The line starts worth a look in words [first, last), from `from` on, into `into`. Where
// the last words held many, every word is listed without a jump per word; where they held
// few, the words without any are passed over.
template<bool bitInstructions>
[[gnu::always_inline]] inline std::size_t listLookAt(LogReader& log, std::size_t first, std::size_t last,
                                                    std::size_t from, std::uint32_t* into)
{
    const std::uint64_t* const lookAt = log.lookAt.data();
    std::size_t count = 0;
    if (log.manyToLookAt) {
        count = listMarked<bitInstructions>(lookAt, first, last, from, into);
    } else {
        for (std::size_t word = first; word < last; ++word) {
            std::uint64_t bits = lookAt[word];
            if (bits == 0) [[likely]]
                continue;
            bits &= word == from / 64 ? bitsFrom(from) : ~std::uint64_t{0};
            for (; bits != 0; bits &= bits - 1)
                into[count++] = static_cast<std::uint32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
        }
    }
    // A word that holds one costs a wrongly guessed jump or two: past a few, listing is cheaper.
    log.manyToLookAt = count > 3;
    return count;
}

// The line [pos, lineFeed], one piece with at most a carriage return before its line feed,
// as it stands in the block: put at `count` in the batch, and kept there (counted) when it is
// handed on, which `ofDay` may forbid.
template<bool everyPiece>
[[gnu::always_inline]] inline void takeLineAsItStands(char* const data, std::string_view* const batch, std::size_t pos,
                                                     std::size_t lineFeed, std::size_t& count, DayFilter filter,
                                                     bool ofDay = true)
{
    char* const piece = data + pos;
    const std::size_t length = lineFeed + 1 - pos - (lineFeed > pos && data[lineFeed - 1] == '\r' ? 1 : 0);
    piece[length - 1] = '\n'; // onto the carriage return of a CR LF
    batch[count] = std::string_view(piece, length);
    if constexpr (everyPiece)
        ++count;
    else
        count += static_cast<std::size_t>(passes<everyPiece>(piece, length, filter)) &
                 static_cast<std::size_t>(sieved(piece, filter)) & static_cast<std::size_t>(ofDay);
}

// Hands on the line [pos, lineFeed] that a walk visits, `count` pieces being in the batch;
// `strayPossible` unless the words around it hold no stray carriage return. Most lines are
// one piece with at most a carriage return before their line feed: such a line stands in the
// block as it is read, and a few compares at fixed columns tell whether it is handed on, with
// no jump to guess. A line with stray carriage returns that may be of the day once they are
// dropped is taken exactly, as is a line longer than a piece. False when the batch filled up
// first (log.begin then tells where to go on).
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline bool takeVisitedLine(LogReader& log, std::size_t pos, std::size_t lineFeed,
                                                  bool strayPossible, std::size_t& count, DayFilter filter)
{
    char* const data = log.block;
    char* const piece = data + pos;
    bool ofDay = true; // after dropping stray carriage returns, as far as the first 8 bytes tell
    if (strayPossible && !everyPiece)
        ofDay = !isOtherDay(piece, filter);
    if (lineFeed + 1 - pos > longestPiece || count >= batchCapacity ||
        (strayPossible && ofDay && nextMarked(log.strayCarriageReturns.data(), pos, lineFeed) < lineFeed))
        [[unlikely]] {
        log.batchCount = count;
        if (!takeLine<everyPiece, bitInstructions>(log, pos, lineFeed, filter))
            return false;
        count = log.batchCount;
        return true;
    }
    takeLineAsItStands<everyPiece>(data, log.batch.data(), pos, lineFeed, count, filter, ofDay);
    return true;
}

// The end of a walk: [pos, end) holds no line feed, only pieces of 254 characters, and the
// rest of a line that the source's end ends. `count` pieces are in the batch.
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline void takeBlockEnd(LogReader& log, std::size_t pos, std::size_t count, DayFilter filter)
{
    char* const data = log.block;
    const std::size_t end = log.end;
    std::string_view* const batch = log.batch.data();
    if (nextMarked(log.strayCarriageReturns.data(), pos, end) < end) {
        log.batchCount = count;
        pos = takeSlowPieces<everyPiece, bitInstructions>(log, pos, end, log.sourceEnded, filter);
        count = log.batchCount;
    } else {
        for (; end - pos >= longestPiece && count < batchCapacity; pos += longestPiece)
            if (passes<everyPiece>(data + pos, longestPiece, filter))
                batch[count++] = std::string_view(data + pos, longestPiece);
        if (log.sourceEnded && pos < end && end - pos < longestPiece && count < batchCapacity) {
            if (passes<everyPiece>(data + pos, end - pos, filter))
                batch[count++] = std::string_view(data + pos, end - pos);
            pos = end;
        }
    }
    log.batchCount = count;
    log.begin = pos;
    log.wantsBytes = count < batchCapacity;
}

// The lines that end at the `listed` line feeds, from `pos` on, as takeVisitedLine takes them
// where no stray carriage return stands near and the batch has room for them all: with the
// fewest steps a line, as where every line is of the day. Returns how many it took; it stops
// before a line longer than a piece.
template<bool everyPiece>
[[gnu::always_inline]] inline std::size_t takeShortLines(char* const data, std::string_view* const batch,
                                                        const std::uint32_t* const lineFeeds, std::size_t listed,
                                                        std::size_t& pos, std::size_t& count, DayFilter filter)
{
    std::size_t next = 0;
    for (; next < listed; ++next) {
        const std::size_t lineFeed = lineFeeds[next];
        if (lineFeed + 1 - pos > longestPiece) [[unlikely]]
            break;
        takeLineAsItStands<everyPiece>(data, batch, pos, lineFeed, count, filter);
        pos = lineFeed + 1;
    }
    return next;
}

// Hands on the pieces of the marked block from log.begin until the batch is full or the
// unread bytes hold no whole piece (then wantsBytes); at the source's end, to the end.
// Every line is visited, which pays where many are handed on.
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline void walkEveryLine(LogReader& log, DayFilter filter)
{
    const std::size_t end = log.end;
    const std::size_t wordsEnd = (end + 63) / 64;
    const std::uint64_t* const strays = log.strayCarriageReturns.data();
    std::uint32_t* const lineFeeds = log.listed.data();
    std::size_t count = log.batchCount;
    std::size_t pos = log.begin;
    for (std::size_t word = pos / 64; word < wordsEnd; word += listedWords) {
        const std::size_t lastWord = std::min(word + listedWords, wordsEnd);
        // Words without a line feed are passed over at a word a step: lines longer than a
        // piece, or no line feeds at all.
        std::uint64_t anyLineFeed = 0, anyStray = 0;
        for (std::size_t at = word; at < lastWord; ++at) {
            anyLineFeed |= log.lineFeeds[at];
            anyStray |= strays[at];
        }
        if (anyLineFeed == 0)
            continue;
        const std::size_t listed = listMarked<bitInstructions>(log.lineFeeds.data(), word, lastWord, pos, lineFeeds);
        if (listed == 0)
            continue;
        // The line at pos may have begun before these words.
        anyStray |= nextMarked(strays, pos, word * 64) < word * 64 ? 1u : 0u;
        std::size_t next = 0;
        if (anyStray == 0 && count + listed <= batchCapacity)
            next = takeShortLines<everyPiece>(log.block, log.batch.data(), lineFeeds, listed, pos, count, filter);
        for (; next < listed; ++next) {
            const std::size_t lineFeed = lineFeeds[next];
            if (!takeVisitedLine<everyPiece, bitInstructions>(log, pos, lineFeed, anyStray != 0, count, filter))
                return;
            pos = lineFeed + 1;
        }
    }
    takeBlockEnd<everyPiece, bitInstructions>(log, pos, count, filter);
}

// The same, visiting only the line starts the marking found worth a look; the lines between
// them hand on nothing.
template<bool everyPiece, bool bitInstructions>
[[gnu::always_inline]] inline void walkLinesWorthALook(LogReader& log, DayFilter filter)
{
    const std::size_t end = log.end;
    const std::size_t wordsEnd = (end + 63) / 64;
    const std::uint64_t* const lineFeeds = log.lineFeeds.data();
    const std::uint64_t* const strays = log.strayCarriageReturns.data();
    std::uint32_t* const starts = log.listed.data();
    std::size_t count = log.batchCount;
    std::size_t pos = log.begin;
    // The unread bytes start with a piece, which may be part of a long line: it is marked
    // worth a look in the block's marks, for this call and the next.
    if (pos < end)
        log.lookAt[pos / 64] |= std::uint64_t{1} << (pos % 64);
    bool inTail = false;
    for (std::size_t word = pos / 64; word < wordsEnd && !inTail; word += listedWords) {
        const std::size_t lastWord = std::min(word + listedWords, wordsEnd);
        std::uint64_t anyStray = 0;
        for (std::size_t at = word; at < lastWord; ++at)
            anyStray |= strays[at];
        const std::size_t listed = listLookAt<bitInstructions>(log, word, lastWord, pos, starts);
        for (std::size_t next = 0; next < listed; ++next) {
            const std::size_t start = starts[next];
            if (start < pos) // the start of a long line that was already taken
                continue;
            const std::size_t lineFeed = nextMarked(lineFeeds, start, end);
            if (lineFeed == end) {
                pos = start;
                inTail = true;
                break;
            }
            pos = start;
            // The line may run on past these words, where other stray carriage returns may stand.
            const bool strayPossible = anyStray != 0 || lineFeed >= lastWord * 64;
            if (!takeVisitedLine<everyPiece, bitInstructions>(log, pos, lineFeed, strayPossible, count, filter))
                return;
            pos = lineFeed + 1;
        }
    }
    // The lines left before the last line feed are none worth a look.
    if (const std::size_t lastLineFeed = lastMarked(lineFeeds, pos, end); lastLineFeed < end)
        pos = lastLineFeed + 1;
    takeBlockEnd<everyPiece, bitInstructions>(log, pos, count, filter);
}

// Each walk is built apart, with and without the bit counting instruction, so that each
// loop keeps its values in registers of its own.
template<bool everyPiece, bool everyLine>
[[gnu::noinline]] void walkBlockPlainly(LogReader& log, DayFilter filter)
{
    if constexpr (everyLine)
        walkEveryLine<everyPiece, false>(log, filter);
    else
        walkLinesWorthALook<everyPiece, false>(log, filter);
}

#if defined(KESTROW_X86)
template<bool everyPiece, bool everyLine>
[[gnu::noinline, gnu::target("popcnt,bmi")]] void walkBlockWithBitInstructions(LogReader& log, DayFilter filter)
{
    if constexpr (everyLine)
        walkEveryLine<everyPiece, true>(log, filter);
    else
        walkLinesWorthALook<everyPiece, true>(log, filter);
}

bool hasBitInstructions()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
}
#endif

template<bool everyPiece, bool everyLine>
void walkBlock(LogReader& log, DayFilter filter)
{
#if defined(KESTROW_X86)
    static const bool bitInstructions = hasBitInstructions();
    BlockMarking marking = currentBlockMarking();
    if (bitInstructions && (marking == BlockMarking::avx2 || marking == BlockMarking::avx512))
        return walkBlockWithBitInstructions<everyPiece, everyLine>(log, filter);
#endif
    walkBlockPlainly<everyPiece, everyLine>(log, filter);
}

} // namespace

template<bool everyPiece>
void walkMarkedBlock(LogReader& log, DayFilter filter)
{
    const std::size_t before = log.batchCount;
    if (log.everyLine)
        walkBlock<everyPiece, true>(log, filter);
    else
        walkBlock<everyPiece, false>(log, filter);
    log.lastBlock.handedOn += log.batchCount - before;
}

// readPieces asks for both.
template void walkMarkedBlock<true>(LogReader& log, DayFilter filter);
template void walkMarkedBlock<false>(LogReader& log, DayFilter filter);

} // namespace kestrow
