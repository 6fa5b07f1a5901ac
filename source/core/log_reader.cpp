#include "log_reader.hpp"

#include "block_marks.hpp"
#include "block_walk.hpp"
#include "mark_bits.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace kestrow {

namespace {

// Room behind the block for whole-word loads: the marking's 64 + 32 bytes (a word of bytes
// from every compared column), the scans' 41.
constexpr std::size_t bufferSlack = 128;
// Room before a place for the unread bytes of the last block: less than a piece, without
// their carriage returns.
constexpr std::size_t unreadRoom = 256;
static_assert(unreadRoom >= longestPiece);
// Places of a reader that reads for itself: the next block goes into the other one.
constexpr std::size_t ownPlaces = 2;

std::size_t readFromLogHandle(void* context, char* into, std::size_t space)
{
    return readLog(*static_cast<LogHandle*>(context), into, space);
}

// The column of a message's first character.
constexpr std::uint8_t messageColumn = 23;

// The same filter as filterOf's, for the marking to compare in its pass: of the date only
// the day's two digits, which pass over most other days at the cost of two compares; the
// reader's own compares decide.
PieceColumns columnsOf(const DateKey* day, const LineSieve* sieve)
{
    PieceColumns columns;
    columns.longLine = longestPiece;
    if (day == nullptr)
        return columns;
    std::size_t count = 0;
    for (std::size_t i : {0u, 1u})
        columns.bytes[count++] = {static_cast<std::uint8_t>(2 + i), day->text[i]};
    columns.byteCount = count;
    if (sieve != nullptr) {
        columns.anyCharacter = false;
        columns.setColumn = messageColumn;
        columns.set = sieve->messageStarts;
        // The marking sees a line as it stands in the block: where the message is empty, the
        // carriage return of a CR LF before the line feed the piece ends with.
        if (columns.set['\n'])
            columns.set['\r'] = true;
    }
    return columns;
}

BlockMarks marksOf(LogReader& log)
{
    return {log.lineFeeds.data(), log.carriageReturns.data(), log.strayCarriageReturns.data(),
            log.everyLine ? nullptr : log.lookAt.data(), log.startsShowingBytes.data()};
}

LineWalk chosenLineWalk = LineWalk::asTheBlocksAsk;

// Visiting only the lines worth a look pays where few lines are handed on and few are long
// (stray carriage returns in most lines included): the marks it needs cost more than visiting
// every line otherwise. The last block tells.
bool walksEveryLine(const LogReader& log)
{
    if (chosenLineWalk != LineWalk::asTheBlocksAsk)
        return chosenLineWalk == LineWalk::everyLine;
    const BlockSample& sample = log.lastBlock;
    // One word in eight was sampled: more than one piece handed on per eight words.
    return sample.handedOn > sample.sampledWords || sample.wordsWithoutLineFeed * 2 > sample.sampledWords;
}

ReadAheadUse chosenReadAhead = ReadAheadUse::whereItPays;

bool readsAhead()
{
    if (chosenReadAhead != ReadAheadUse::whereItPays)
        return chosenReadAhead == ReadAheadUse::always;
    static const bool twoAtOnce = runnableProcessors() > 1;
    return twoAtOnce;
}

// Takes the next block, puts the unread bytes (less than a piece) without their carriage
// returns just before it, and marks it. A short read is no end: only 0 ends the source.
void refill(LogReader& log, const PieceColumns& wantedColumns)
{
    log.everyLine = walksEveryLine(log);
    log.lastBlock = BlockSample{};
    PieceColumns columns = wantedColumns;
    if (log.everyLine)
        columns = PieceColumns{};
    const std::uint64_t fill = log.fills++;
    ReadAhead* const ahead = log.storage.ahead.get();
    char* const place = log.places[static_cast<std::size_t>(fill % (ahead ? placesAhead : ownPlaces))];
    const std::size_t got = ahead ? takeFill(*ahead, fill)
                                  : log.source.read(log.source.context, place, log.placeSize);
    const std::size_t kept =
        (log.end - log.begin) - static_cast<std::size_t>(std::count(log.block + log.begin, log.block + log.end, '\r'));
    char* const data = place - kept;
    for (std::size_t at = log.begin, into = 0; at < log.end; ++at)
        if (log.block[at] != '\r')
            data[into++] = log.block[at];
    // The last block's place is free for another fill.
    if (ahead && fill > 0)
        askNextFill(*ahead);
    log.block = data;
    log.begin = 0;
    log.end = kept + got;
    if (got == 0)
        log.sourceEnded = true;
    // Nothing past the end may look like a line feed to the marking or the scans.
    std::memset(data + log.end, 0, bufferSlack);
    std::size_t textEnd = markBlock(data, log.end, marksOf(log), columns);
    log.markedFor = columns;
    if (textEnd < log.end) {
        log.end = textEnd;
        log.sourceEnded = true;
    }
    if (log.sourceEnded && ahead)
        stopReadAhead(*ahead);
    // No mark past the end, where the walk looks for line feeds.
    std::size_t lastWord = log.end / 64;
    for (std::vector<std::uint64_t>* words :
         {&log.lineFeeds, &log.carriageReturns, &log.strayCarriageReturns, &log.lookAt})
        (*words)[lastWord] &= ~bitsFrom(log.end);
    // One word in eight is enough to tell.
    BlockSample& sample = log.lastBlock;
    for (std::size_t word = 0; word * 64 < log.end; word += 8) {
        ++sample.sampledWords;
        sample.wordsWithoutLineFeed += log.lineFeeds[word] == 0 ? 1u : 0u;
    }
    log.wantsBytes = false;
}

// A block marked for another filter: every line start is worth a look.
void lookAtEveryLine(LogReader& log, const PieceColumns& columns)
{
    const std::size_t wordsEnd = (log.end + 63) / 64;
    for (std::size_t word = 0; word < wordsEnd; ++word)
        log.lookAt[word] = lineStartsIn(log.lineFeeds.data(), word);
    log.markedFor = columns;
}

} // namespace

ByteSource logHandleSource(LogHandle& log) { return {readFromLogHandle, &log}; }

PlaceStorage& PlaceStorage::operator=(PlaceStorage&& other) noexcept
{
    if (this != &other) {
        ahead.reset(); // before the places it reads into go
        bytes = std::move(other.bytes);
        ahead = std::move(other.ahead);
    }
    return *this;
}

void startLogReader(LogReader& log, ByteSource source, std::size_t bufferSize)
{
    log = LogReader{}; // the last reading ahead ends first
    log.source = source;
    log.placeSize = std::max(bufferSize, smallestLogBuffer);
    const bool ahead = readsAhead();
    const std::size_t placeCount = ahead ? placesAhead : ownPlaces;
    // Each place 64-byte aligned, as the system copies fastest.
    const std::size_t stride = (unreadRoom + log.placeSize + bufferSlack + 63) / 64 * 64;
    log.storage.bytes.assign(placeCount * stride + 64, 0);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(log.storage.bytes.data()) % 64;
    char* const first = log.storage.bytes.data() + (misalignment == 0 ? 0 : 64 - misalignment) + unreadRoom;
    for (std::size_t place = 0; place < placeCount; ++place)
        log.places[place] = first + place * stride;
    log.block = first;
    const std::size_t blockWords = (unreadRoom + log.placeSize) / 64 + 2;
    for (std::vector<std::uint64_t>* words : {&log.lineFeeds, &log.carriageReturns, &log.strayCarriageReturns, &log.lookAt,
                                              &log.startsShowingBytes})
        words->assign(blockWords, 0);
    log.listed.resize(listedWords * 64 + 8);
    log.batch.resize(batchCapacity + 1);
    if (ahead) {
        log.storage.ahead = std::make_unique<ReadAhead>();
        if (!startReadAhead(*log.storage.ahead, source, log.places, log.placeSize))
            log.storage.ahead.reset();
    }
}

std::span<const std::string_view> readPieces(LogReader& log, const DateKey* day, const LineSieve* sieve)
{
    const DayFilter filter = filterOf(day, sieve);
    const PieceColumns columns = columnsOf(day, sieve);
    if (!log.wantsBytes && !log.everyLine && columns != log.markedFor)
        lookAtEveryLine(log, columns);
    log.batchCount = 0;
    log.batchNext = 0;
    for (;;) {
        if (log.wantsBytes) {
            if (log.sourceEnded)
                break;
            refill(log, columns);
        }
        if (day == nullptr)
            walkMarkedBlock<true>(log, filter);
        else
            walkMarkedBlock<false>(log, filter);
        // The views point into the block: hand them on before it is refilled.
        if (log.batchCount > 0)
            break;
    }
    return {log.batch.data(), log.batchCount};
}

std::optional<std::string_view> readPiece(LogReader& log, const DateKey* day)
{
    if (log.batchNext < log.batchCount)
        return log.batch[log.batchNext++];
    std::span<const std::string_view> pieces = readPieces(log, day);
    if (pieces.empty())
        return std::nullopt;
    log.batchNext = 1;
    return pieces.front();
}

std::optional<std::string_view> readLogLine(LogReader& log) { return readPiece(log, nullptr); }

void chooseLineWalk(LineWalk walk) { chosenLineWalk = walk; }

void chooseReadAhead(ReadAheadUse use) { chosenReadAhead = use; }

} // namespace kestrow
