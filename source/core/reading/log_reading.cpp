// The block reading: the log read a block at a time behind the unread bytes of the last one,
// each block marked and its walk chosen, and the batches handed on.
#include "reading/log_reading.hpp"

#include "reading/log_reading_block_walk.hpp"
#include "reading/log_reading_state.hpp"
#include "reading/mark_words.hpp"

#include <algorithm>
#include <array>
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
// Words of marks cleared past the text's: a piece that starts in the text ends within them.
constexpr std::size_t clearWordsPastText = 4;

std::size_t readFromLogFile(void* context, char* into, std::size_t space)
{
    return readLog(*static_cast<LogHandle*>(context), into, space);
}

// Whether a block holds so many lines of the day that walking every line beats visiting them:
// more than one for every four words of marks (counted as lines, or as words holding one).
// The threshold lies between the benchmark's shapes where every line, or half of them, is the
// day's (walked faster line by line) and its history (faster visited), as their counts show
// (bench/README.md).
bool worthWalkingEveryLine(std::size_t ofTheDay, std::size_t end)
{
    return ofTheDay * 4 > (end + 63) / 64;
}

// The next block is guessed to be walked as the last was. A block walked line by line, or one
// without a line feed, needs no line starts marked: marked for its line ends alone, it skips
// the day digits and the long lines (what the guess saves: bench/README.md).
BlockWalk guessNextWalk(const ReadingState& state)
{
    if (state.walk == BlockWalk::everyLine && !worthWalkingEveryLine(state.linesShowingDay, state.end))
        return BlockWalk::markedStarts;
    return state.walk;
}

// Marks the block and chooses its walk: the one place that sets it. Where the guess was wrong
// (the block holds a stray, or a line feed after all), it is marked again in full.
BlockSummary markAndChooseWalk(ReadingState& state, BlockWalk guess)
{
    const std::array<char, 2> dayDigits{state.rule.day.text[0], state.rule.day.text[1]};
    const LineMarks marks{state.lineFeeds.data(), state.carriageReturns.data(), state.lineStartsToVisit.data()};
    if (guess != BlockWalk::markedStarts) {
        const LineMarks lineEndsOnly{marks.lineFeeds, marks.carriageReturns, nullptr};
        const BlockSummary summary = markBlock(state.marking, state.block, state.end, dayDigits, lineEndsOnly);
        if (!summary.lineFeed || (guess == BlockWalk::everyLine && !summary.strayCarriageReturn)) {
            state.walk = summary.lineFeed ? BlockWalk::everyLine : BlockWalk::pieceAfterPiece;
            return summary;
        }
    }
    const BlockSummary summary = markBlock(state.marking, state.block, state.end, dayDigits, marks);
    if (!summary.strayCarriageReturn && worthWalkingEveryLine(summary.wordsWithLinesOfDay, state.end))
        state.walk = BlockWalk::everyLine;
    else
        state.walk = summary.lineFeed ? BlockWalk::markedStarts : BlockWalk::pieceAfterPiece;
    return summary;
}

// Puts the unread bytes of the last block, without their carriage returns, before the next
// block, and marks it. A short read is no end: only 0 ends the source.
void readNextBlock(ReadingState& state)
{
    const BlockWalk guess = guessNextWalk(state);
    state.linesShowingDay = 0;
    std::array<char, unreadRoom> unread;
    std::size_t kept = 0;
    for (std::size_t at = state.begin; at < state.end; ++at)
        if (state.block[at] != '\r')
            unread[kept++] = state.block[at];
    const std::size_t got = state.source.read(state.source.context, state.readTarget, state.blockSize);
    std::memcpy(state.readTarget - kept, unread.data(), kept);
    state.block = state.readTarget - kept;
    state.begin = 0;
    state.end = kept + got;
    state.sourceEnded = got == 0;
    std::memset(state.block + state.end, 0, zerosAfter);
    const BlockSummary summary = markAndChooseWalk(state, guess);
    if (summary.textEnd < state.end) {
        state.end = summary.textEnd;
        state.sourceEnded = true;
    }
    for (std::vector<std::uint64_t>* words : {&state.lineFeeds, &state.carriageReturns, &state.lineStartsToVisit}) {
        (*words)[state.end / 64] &= ~bitsFrom(state.end);
        std::fill_n(words->begin() + static_cast<std::ptrdiff_t>(state.end / 64 + 1), clearWordsPastText, 0);
    }
    state.needsBlock = false;
}

} // namespace

void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize)
{
    endLogReading(reading);
    auto* state = new ReadingState;
    state->source = source;
    state->rule = rule;
    state->marking = marking;
    state->blockSize = std::max(blockSize, smallestBlock);
    // The block 64-byte aligned, as the system copies fastest.
    state->storage.assign(63 + unreadRoom + state->blockSize + zerosAfter, 0);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(state->storage.data() + unreadRoom) % 64;
    state->readTarget = state->storage.data() + unreadRoom + (misalignment == 0 ? 0 : 64 - misalignment);
    state->block = state->readTarget;
    const std::size_t words = (unreadRoom + state->blockSize) / 64 + 2 + clearWordsPastText;
    for (std::vector<std::uint64_t>* marks : {&state->lineFeeds, &state->carriageReturns, &state->lineStartsToVisit})
        marks->assign(words, 0);
    state->listedLineFeeds.resize(listedWords * 64 + 2);
    state->batch.resize(batchCapacity + 1);
    reading.state = state;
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
    ReadingState& state = *reading.state;
    state.batchCount = 0;
    while (state.batchCount == 0 && !(state.needsBlock && state.sourceEnded)) {
        if (state.needsBlock)
            readNextBlock(state);
        walkBlock(state);
    }
    return {state.batch.data(), state.batchCount};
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
