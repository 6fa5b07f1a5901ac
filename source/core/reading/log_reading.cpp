// The reading: the log read a block at a time behind the unread bytes of the last one, each
// block's text marked and walked in one pass (line_walk.hpp), as it stands when it is ordinary
// and else cut at its Ctrl-Z and without its stray carriage returns (READING.md).
#include "reading/log_reading.hpp"

#include "reading/line_walk.hpp"
#include "reading/log_reading_state.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrow {

namespace {

// Room before the block for the unread bytes of the last one: less than a piece.
constexpr std::size_t unreadRoom = 256;
// Zeros after the text: the marking reads up to a word past it, the scans 64 bytes past a
// piece's start, the taking out of carriage returns 128 bytes past it.
constexpr std::size_t zerosAfter = 192;
constexpr std::size_t smallestBlock = 64;

std::size_t readFromLogFile(void* context, char* into, std::size_t space)
{
    return readLog(*static_cast<LogHandle*>(context), into, space);
}

// The day's date columns as wordAt reads a line's first 8 bytes.
std::uint64_t dateWord(const DateKey& day)
{
    char columns[8] = {};
    std::memcpy(columns + LogColumns::date, day.text.data(), LogColumns::dateWidth);
    return wordAt<std::uint64_t>(columns);
}

// Puts the unread bytes of the last block before the next block, and walks its text, cut at a
// Ctrl-Z and without its stray carriage returns unless it is ordinary; its last line, if it has no
// line feed there, waits for the next block in whole pieces. A short read is no end: only 0
// ends the source.
void readAndWalkBlock(ReadingState& state)
{
    const std::size_t kept = state.unreadSize;
    char* const block = state.readTarget - kept;
    std::memmove(block, state.unread, kept);
    const std::size_t got = state.source.read(state.source.context, state.readTarget, state.blockSize);
    std::size_t end = kept + got;
    state.sourceEnded = got == 0;
    // Carriage returns are dropped: those the read ends with, which the next block's line feed
    // may follow, at once, so that the block's text stays ordinary.
    while (end > 0 && block[end - 1] == '\r')
        --end;
    // Room for every piece of the block that can show the rule, and one more: a block's lines
    // are handed on in one batch, in room for the largest block read.
    if (const std::size_t room = end / shortestRuledLine + 2; state.batchRoom < room) {
        state.batch.reset(static_cast<std::string_view*>(::operator new(room * sizeof(std::string_view))));
        state.batchRoom = room;
    }
    std::memset(block + end, 0, zerosAfter);
    LineWalk walk = walkBlock(state.marking, end, {&state, block, dateWord(state.rule.day), block});
    if (walk.unordinary) {
        // Walked again, cut at its Ctrl-Z and without its stray carriage returns: the first walk's
        // writes, a line feed over a carriage return before one, only add empty lines to it.
        if (const void* endOfFile = std::memchr(block, 26, end)) { // Ctrl-Z
            end = static_cast<std::size_t>(static_cast<const char*>(endOfFile) - block);
            std::memset(block + end, 0, zerosAfter);
            state.sourceEnded = true;
        }
        char* const text = state.withoutCarriageReturns;
        end = copyWithoutStrayCarriageReturns(state.marking, block, end, text);
        std::memset(text + end, 0, zerosAfter);
        walk = walkBlock(state.marking, end, {&state, text, walk.day, text});
    }
    // No line feed from walk.at on: whole pieces, and the last one once the source has ended.
    const auto rest = static_cast<std::size_t>(walk.text + end - walk.at);
    const char* const stop = walk.at + (state.sourceEnded ? rest : rest / longestPiece * longestPiece);
    state.batchCount = takePieces(state, walk.at, stop, walk.count);
    state.unread = stop;
    state.unreadSize = static_cast<std::size_t>(walk.text + end - stop);
}

} // namespace

std::size_t takePieces(ReadingState& state, const char* at, const char* stop, std::size_t count)
{
    while (at < stop) {
        const std::string_view piece(at, std::min(longestPiece, static_cast<std::size_t>(stop - at)));
        state.batch[count] = piece;
        count += std::size_t{showsRule(piece, state.rule)};
        at += piece.size();
    }
    return count;
}

void startLogReadingWith(LogReading& reading, ByteSource source, const LineRule& rule, MarkingWay marking,
                         std::size_t blockSize)
{
    endLogReading(reading);
    auto* state = new ReadingState;
    state->source = source;
    state->rule = rule;
    state->marking = marking;
    state->blockSize = std::max(blockSize, smallestBlock);
    // Two rooms 64-byte aligned, as the system copies fastest, each with a word before it
    // (read, and masked, before a line that starts at the room's first byte) and 128 bytes
    // after its zeros for the 64-byte copies of the taking out of carriage returns.
    const std::size_t room = (64 + unreadRoom + state->blockSize + zerosAfter + 128 + 63) / 64 * 64;
    state->storage = std::make_unique_for_overwrite<char[]>(63 + 2 * room);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(state->storage.get()) % 64;
    char* const first = state->storage.get() + (misalignment == 0 ? 0 : 64 - misalignment);
    std::memset(first, 0, 64 + unreadRoom);
    std::memset(first + room, 0, 64);
    state->readTarget = first + 64 + unreadRoom;
    state->unread = state->readTarget;
    state->withoutCarriageReturns = first + room + 64;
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
    while (state.batchCount == 0 && !state.sourceEnded)
        readAndWalkBlock(state);
    return {state.batch.get(), state.batchCount};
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
