#include "log_reading.hpp"

#include "log_reading_state.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <initializer_list>

namespace kestrow {

namespace {

// Room before the block for the unread bytes of the last one: at most a piece.
constexpr std::size_t unreadRoom = 256;
// Zeros after the text: the marking reads a word and a vector past it, the scans 64 bytes past
// a piece's start.
constexpr std::size_t zerosAfter = 192;
constexpr std::size_t smallestBlock = 64;
// Lines handed on per call: enough that a call costs little per line, few enough to stay in cache.
constexpr std::size_t batchCapacity = 1024;
// Words whose line feeds are listed at a time.
constexpr std::size_t listedWords = 32;
constexpr std::size_t noPiece = ~std::size_t{0};
// Words of marks cleared past the text's: a piece that starts in the text ends within them.
constexpr std::size_t clearWordsPastText = 4;

std::size_t readFromLogFile(void* context, char* into, std::size_t space)
{
    return readLog(*static_cast<LogHandle*>(context), into, space);
}

std::uint64_t bitsFrom(std::size_t position) { return ~std::uint64_t{0} << (position % 64); }

constexpr std::uint64_t onePerByte = 0x0101010101010101u;

// Byte i: the set bits of byte i of `bits`.
inline std::uint64_t bitsPerByte(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    return (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
}

// Where the processor has no bit counting instruction the compiler makes std::popcount a call
// into its library; this is as quick, and inline.
inline unsigned countBits(std::uint64_t bits)
{
#if defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(std::popcount(bits));
#else
    return static_cast<unsigned>((bitsPerByte(bits) * onePerByte) >> 56);
#endif
}

// Bit n of byte b (n from 0) at [8 b + n]: where it stands in the byte.
constexpr std::array<std::uint8_t, 256 * 8> nthBitOfByte = [] {
    std::array<std::uint8_t, 256 * 8> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned bit = 0, n = 0; bit < 8; ++bit)
            if ((byte >> bit) & 1)
                table[byte * 8 + n++] = static_cast<std::uint8_t>(bit);
    return table;
}();

// Where the n-th set bit of `bits` (n from 1) stands; `bits` holds at least n. Without a
// jump: the bytes' running counts side by side in one word pick the byte, a table the bit.
unsigned nthSetBit(std::uint64_t bits, unsigned n)
{
    constexpr std::uint64_t highs = 0x8080808080808080u;
    const std::uint64_t running = bitsPerByte(bits) * onePerByte; // byte i: the set bits of bytes 0 to i, at most 64
    const std::uint64_t before = n - 1;
    // The high bit of each byte whose running count is at most `before`: no byte borrows.
    const std::uint64_t passed = ((before * onePerByte | highs) - running) & highs;
    const auto byte = static_cast<unsigned>(((passed >> 7) * onePerByte) >> 56);
    const auto countBefore = static_cast<unsigned>(((running << 8) >> (8 * byte)) & 0xFF);
    const auto byteBits = static_cast<std::size_t>((bits >> (8 * byte)) & 0xFF);
    return 8 * byte + nthBitOfByte[byteBits * 8 + (n - 1 - countBefore)];
}

struct Piece {
    std::size_t rawEnd = 0; // one past its last byte in the block
    std::size_t length = 0; // its characters: its bytes less its carriage returns
    bool complete = false;  // it ends with its line feed, or is a whole piece long
    bool endsLine = false;  // its last character is a line feed
};

// Whether bytes [start, start + longestPiece) lie in the text and hold neither a line feed
// nor a carriage return: then they are a piece of their own, as in a line far longer.
bool isWholePlainPiece(const ReadingState& r, std::size_t start)
{
    if (start + longestPiece > r.end)
        return false;
    const std::size_t first = start / 64, last = (start + longestPiece - 1) / 64; // first < last
    std::uint64_t marked = (r.lineFeeds[first] | r.carriageReturns[first]) & bitsFrom(start);
    if (marked != 0)
        return false;
    for (std::size_t word = first + 1; word < last; ++word)
        marked |= r.lineFeeds[word] | r.carriageReturns[word];
    const std::uint64_t throughLastByte = ~std::uint64_t{0} >> (63 - (start + longestPiece - 1) % 64);
    marked |= (r.lineFeeds[last] | r.carriageReturns[last]) & throughLastByte;
    return marked == 0;
}

// The piece that starts at `start`: up to its first line feed or its 254th character. The
// marks past the text are clear, so the count runs on through them as through characters, a
// word at a time without a look at where the text ends; a piece found to end past it is the
// text's last, not complete.
Piece findPiece(const ReadingState& r, std::size_t start)
{
    if (isWholePlainPiece(r, start))
        return {start + longestPiece, longestPiece, true, false};
    Piece piece;
    std::uint64_t inPiece = bitsFrom(start);
    for (std::size_t word = start / 64;; ++word, inPiece = ~std::uint64_t{0}) {
        const std::uint64_t lineFeeds = r.lineFeeds[word] & inPiece;
        // Up to the first line feed (all of it where there is none), its carriage returns left out.
        const std::uint64_t characters = inPiece & (lineFeeds ^ (lineFeeds - 1)) & ~r.carriageReturns[word];
        const std::size_t count = countBits(characters);
        if (piece.length + count >= longestPiece) {
            const unsigned last = nthSetBit(characters, static_cast<unsigned>(longestPiece - piece.length));
            piece = {word * 64 + last + 1, longestPiece, true, ((lineFeeds >> last) & 1) != 0};
            break;
        }
        piece.length += count;
        if (lineFeeds != 0) {
            piece = {word * 64 + static_cast<std::size_t>(std::countr_zero(lineFeeds)) + 1, piece.length, true, true};
            break;
        }
    }
    if (piece.rawEnd <= r.end)
        return piece;
    // Every byte past the text was counted as a character.
    return {r.end, piece.length - (piece.rawEnd - r.end), false, false};
}

// The piece's date columns compared with the day, read past the carriage returns among them.
bool showsDay(const ReadingState& r, std::size_t start)
{
    constexpr std::size_t dateEnd = LogColumns::date + LogColumns::dateWidth;
    const std::size_t word = start / 64, bit = start % 64;
    std::uint64_t carriageReturns = r.carriageReturns[word] >> bit;
    if (bit != 0)
        carriageReturns |= r.carriageReturns[word + 1] << (64 - bit);
    carriageReturns &= (std::uint64_t{1} << (dateEnd + 1)) - 1; // among the first 9 bytes
    const char* at = r.block + start;
    char text[8];
    if (carriageReturns == 0) {
        std::memcpy(text, at, sizeof text);
    } else if ((carriageReturns & (carriageReturns - 1)) == 0) {
        // One carriage return: the bytes after it move up by one.
        const auto before = static_cast<std::size_t>(std::countr_zero(carriageReturns));
        std::memcpy(text, at, sizeof text);
        std::memcpy(text + before, at + before + 1, sizeof text - before);
    } else {
        copyPastCarriageReturns(at, text, dateEnd);
    }
    return std::memcmp(text + LogColumns::date, r.rule.day.text.data(), LogColumns::dateWidth) == 0;
}

// The piece's text, its carriage returns taken out where it lies.
std::string_view textOf(ReadingState& r, std::size_t start, const Piece& piece)
{
    char* const first = r.block + start;
    char* const last = r.block + piece.rawEnd;
    const std::size_t bytes = piece.rawEnd - start;
    if (bytes == piece.length)
        return {first, bytes};
    if (bytes == piece.length + 1 && last[-1] == '\n' && last[-2] == '\r') {
        last[-2] = '\n';
        return {first, piece.length};
    }
    std::remove(first, last, '\r');
    return {first, piece.length};
}

// Hands on the piece that starts at `start` when it shows the rule. Returns where the next
// piece starts, or noPiece when this one runs on into bytes not read yet.
std::size_t takePiece(ReadingState& r, std::size_t start, bool& endsLine)
{
    const Piece piece = findPiece(r, start);
    if (!piece.complete && !r.sourceEnded)
        return noPiece;
    endsLine = piece.endsLine;
    if (piece.length >= shortestRuledLine && showsDay(r, start)) {
        std::string_view text = textOf(r, start, piece);
        if (showsRule(text, r.rule))
            r.batch[r.batchCount++] = text;
    }
    return piece.rawEnd;
}

std::size_t nextLineStartToVisit(const ReadingState& r, std::size_t at)
{
    const std::size_t words = (r.end + 63) / 64;
    std::size_t word = at / 64;
    if (word >= words)
        return noPiece;
    std::uint64_t starts = r.lineStartsToVisit[word] & bitsFrom(at);
    while (starts == 0) {
        if (++word >= words)
            return noPiece;
        starts = r.lineStartsToVisit[word];
    }
    return word * 64 + static_cast<std::size_t>(std::countr_zero(starts));
}

// The start of the last line that begins at `at` or after it, else `at`.
std::size_t lastLineStart(const ReadingState& r, std::size_t at)
{
    for (std::size_t word = (r.end + 63) / 64; word-- > at / 64;) {
        std::uint64_t lineFeeds = r.lineFeeds[word];
        if (word == at / 64)
            lineFeeds &= bitsFrom(at);
        if (lineFeeds != 0)
            return word * 64 + 64 - static_cast<std::size_t>(std::countl_zero(lineFeeds));
    }
    return at;
}

// The positions of the line feeds from `from` on in the words before `lastWord`, in order,
// into `into`, which has room for 2 more; returns how many. Two are written whatever the word
// holds (most words hold one or two), so that the loop rarely ends where the processor did
// not guess.
std::size_t listLineFeeds(const ReadingState& r, std::size_t from, std::size_t lastWord, std::uint32_t* into)
{
    constexpr std::uint64_t topBit = std::uint64_t{1} << 63; // keeps the count of zeros defined
    std::size_t count = 0;
    std::uint64_t lineFeeds = r.lineFeeds[from / 64] & bitsFrom(from);
    for (std::size_t word = from / 64; word < lastWord; lineFeeds = r.lineFeeds[++word]) {
        const auto base = static_cast<std::uint32_t>(word * 64);
        into[count] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds | topBit));
        count += lineFeeds != 0 ? 1 : 0;
        lineFeeds &= lineFeeds - 1;
        into[count] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds | topBit));
        count += lineFeeds != 0 ? 1 : 0;
        lineFeeds &= lineFeeds - 1;
        for (; lineFeeds != 0; lineFeeds &= lineFeeds - 1)
            into[count++] = base + static_cast<std::uint32_t>(std::countr_zero(lineFeeds));
    }
    return count;
}

// Takes the lines from `at` (a line start) on in a block walked line by line, until the
// batch is full, a line longer than a piece comes, or no line feed is left. Returns where it
// stopped, a line start.
std::size_t takeLines(ReadingState& r, std::size_t at)
{
    char dayColumns[8] = {};
    char dayMask[8] = {};
    std::memcpy(dayColumns + LogColumns::date, r.rule.day.text.data(), LogColumns::dateWidth);
    std::memset(dayMask + LogColumns::date, 0xFF, LogColumns::dateWidth);
    const auto day = wordAt<std::uint64_t>(dayColumns), dayBytes = wordAt<std::uint64_t>(dayMask);
    const auto tag = wordAt<std::uint32_t>(r.rule.tag.data());
    const bool* const messageStarts = r.rule.messageStarts.data();
    // Held apart from r: a store into the block could change r, as far as the compiler knows.
    char* const block = r.block;
    std::string_view* const batch = r.batch.data();
    std::size_t count = r.batchCount;
    std::size_t linesShowingDay = r.linesShowingDay;
    const std::uint32_t* const lineFeeds = r.listedLineFeeds.data();
    const std::size_t words = (r.end + 63) / 64;
    for (std::size_t from = at; from / 64 < words;) {
        const std::size_t lastWord = std::min(from / 64 + listedWords, words);
        const std::size_t listed = listLineFeeds(r, from, lastWord, r.listedLineFeeds.data());
        // Each line adds one view at most: as many as the batch has room for.
        const std::size_t taken = std::min(listed, batchCapacity - count);
        for (std::size_t i = 0; i < taken; ++i) {
            const std::size_t lineFeed = lineFeeds[i];
            const char* const start = block + at;
            const std::size_t carriageReturn = (lineFeed > at) & (block[lineFeed - 1] == '\r');
            const std::size_t length = lineFeed + 1 - at - carriageReturn;
            if (length > longestPiece) {
                r.batchCount = count;
                r.linesShowingDay = linesShowingDay;
                return at;
            }
            // Ands, not jumps: whether a line shows the rule is no guess left to the processor.
            const std::size_t showsDay = ((wordAt<std::uint64_t>(start) ^ day) & dayBytes) == 0;
            linesShowingDay += showsDay;
            const std::size_t shows = std::size_t{length >= shortestRuledLine} & showsDay &
                                      std::size_t{wordAt<std::uint32_t>(start + LogColumns::tag) == tag} &
                                      std::size_t{messageStarts[static_cast<unsigned char>(start[LogColumns::message])]};
            block[lineFeed - carriageReturn] = '\n';
            batch[count] = {start, length};
            count += shows;
            at = lineFeed + 1;
        }
        if (taken < listed)
            break;
        from = lastWord * 64;
    }
    r.batchCount = count;
    r.linesShowingDay = linesShowingDay;
    return at;
}

// Hands on the block's pieces that show the rule, from r.begin, until the batch is full or
// the rest waits for the next block. Only the line starts the marks name are visited (or
// every line, see everyLine), and the pieces after a piece that does not end its line:
// every other line is one piece whose day digits are not the day's.
void walkBlock(ReadingState& r)
{
    std::size_t at = r.begin;
    bool visitAt = true; // the walk's first piece, and the rest of a line after a piece of it
    while (r.batchCount < batchCapacity) {
        std::size_t start = at;
        if (!visitAt && r.everyLine) {
            start = takeLines(r, at);
        } else if (!visitAt) {
            start = nextLineStartToVisit(r, at);
            if (start == noPiece) {
                r.begin = r.sourceEnded ? r.end : lastLineStart(r, at);
                r.needsBlock = true;
                return;
            }
        }
        if (start >= r.end) {
            r.begin = r.end;
            r.needsBlock = true;
            return;
        }
        if (r.batchCount == batchCapacity) {
            at = start;
            break;
        }
        bool endsLine = false;
        const std::size_t next = takePiece(r, start, endsLine);
        if (next == noPiece) {
            r.begin = start;
            r.needsBlock = true;
            return;
        }
        at = next;
        visitAt = !endsLine;
    }
    r.begin = at;
}

// Whether a block holds so many lines of the day that walking every line beats visiting
// them: more than one for every four words of marks (counted as lines, or as words holding one).
bool worthWalkingEveryLine(std::size_t ofTheDay, std::size_t end)
{
    return ofTheDay * 4 > (end + 63) / 64;
}

// Puts the unread bytes of the last block, without their carriage returns, before the next
// block, and marks it. A short read is no end: only 0 ends the source.
void readNextBlock(ReadingState& r)
{
    // Line starts are marked for a walk from one to the next. A block walked line by line needs
    // none, nor does one without a line feed, which is taken a piece after another. The next
    // block is guessed to be like the last: where it is neither after all, it is marked again in
    // full.
    const bool likelyLineByLine = r.everyLine && worthWalkingEveryLine(r.linesShowingDay, r.end);
    const bool likelyWithoutLineStarts = likelyLineByLine || !r.lineFeedInBlock;
    r.linesShowingDay = 0;
    std::array<char, unreadRoom> unread;
    std::size_t kept = 0;
    for (std::size_t at = r.begin; at < r.end; ++at)
        if (r.block[at] != '\r')
            unread[kept++] = r.block[at];
    const std::size_t got = r.source.read(r.source.context, r.place, r.blockSize);
    std::memcpy(r.place - kept, unread.data(), kept);
    r.block = r.place - kept;
    r.begin = 0;
    r.end = kept + got;
    r.sourceEnded = got == 0;
    std::memset(r.block + r.end, 0, zerosAfter);
    const std::array<char, 2> dayDigits{r.rule.day.text[0], r.rule.day.text[1]};
    const LineMarks marks{r.lineFeeds.data(), r.carriageReturns.data(), r.lineStartsToVisit.data()};
    const LineMarks lineEndsOnly{marks.lineFeeds, marks.carriageReturns, nullptr};
    BlockSummary summary;
    bool marked = false, lineByLine = false;
    if (likelyWithoutLineStarts) {
        summary = markBlock(r.marking, r.block, r.end, dayDigits, lineEndsOnly);
        lineByLine = likelyLineByLine && summary.lineFeed && !summary.strayCarriageReturn;
        marked = lineByLine || !summary.lineFeed;
    }
    if (!marked) {
        summary = markBlock(r.marking, r.block, r.end, dayDigits, marks);
        lineByLine = !summary.strayCarriageReturn && worthWalkingEveryLine(summary.wordsWithLinesOfDay, r.end);
    }
    r.everyLine = lineByLine;
    r.lineFeedInBlock = summary.lineFeed;
    if (summary.textEnd < r.end) {
        r.end = summary.textEnd;
        r.sourceEnded = true;
    }
    for (std::vector<std::uint64_t>* words : {&r.lineFeeds, &r.carriageReturns, &r.lineStartsToVisit}) {
        (*words)[r.end / 64] &= ~bitsFrom(r.end);
        std::fill_n(words->begin() + static_cast<std::ptrdiff_t>(r.end / 64 + 1), clearWordsPastText, 0);
    }
    r.needsBlock = false;
}

} // namespace

void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize)
{
    endLogReading(reading);
    auto* r = new ReadingState;
    r->source = source;
    r->rule = rule;
    r->marking = marking;
    r->blockSize = std::max(blockSize, smallestBlock);
    // The block 64-byte aligned, as the system copies fastest.
    r->storage.assign(63 + unreadRoom + r->blockSize + zerosAfter, 0);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(r->storage.data() + unreadRoom) % 64;
    r->place = r->storage.data() + unreadRoom + (misalignment == 0 ? 0 : 64 - misalignment);
    r->block = r->place;
    const std::size_t words = (unreadRoom + r->blockSize) / 64 + 2 + clearWordsPastText;
    for (std::vector<std::uint64_t>* marks : {&r->lineFeeds, &r->carriageReturns, &r->lineStartsToVisit})
        marks->assign(words, 0);
    r->listedLineFeeds.resize(listedWords * 64 + 2);
    r->batch.resize(batchCapacity + 1);
    reading.state = r;
}

bool openLogReading(std::string_view name, const LineRule& rule, LogReading& reading, LogFault& refusal)
{
    LogHandle file;
    if (!openLog(name, file)) {
        refusal = file.fault;
        return false;
    }
    startLogReadingWith(reading, {}, rule, fastestMarking(), logBlockSize);
    reading.state->file = file;
    reading.state->source = {readFromLogFile, &reading.state->file};
    return true;
}

std::span<const std::string_view> takeLinesOfDay(LogReading& reading)
{
    ReadingState& r = *reading.state;
    r.batchCount = 0;
    while (r.batchCount == 0 && !(r.needsBlock && r.sourceEnded)) {
        if (r.needsBlock)
            readNextBlock(r);
        walkBlock(r);
    }
    return {r.batch.data(), r.batchCount};
}

LogFault endLogReading(LogReading& reading)
{
    if (reading.state == nullptr)
        return {};
    const LogFault fault = reading.state->file.fault;
    closeLog(reading.state->file);
    delete reading.state;
    reading.state = nullptr;
    return fault;
}

} // namespace kestrow
