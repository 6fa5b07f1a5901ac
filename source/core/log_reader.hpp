#pragma once

#include "block_marks.hpp"
#include "byte_source.hpp"
#include "kestrow.hpp"
#include "read_ahead.hpp"
#include "system.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kestrow {

ByteSource logHandleSource(LogHandle& log);

// What a block held, as far as choosing how to walk the next one needs: the pieces handed on,
// and in a sample of its words (one in eight) those without a line feed (in the middle of a
// long line).
struct BlockSample {
    std::size_t handedOn = 0;
    std::size_t sampledWords = 0;
    std::size_t wordsWithoutLineFeed = 0;
};

// The bytes of a reader's places, and the thread that may read into them. Kept together so
// that the thread ends before the bytes go when the reader is assigned over, as when it is
// destroyed: a reader's own members are assigned first to last but destroyed last to first.
struct PlaceStorage {
    std::vector<char> bytes;
    // Reads the next block while this one is walked; null where the reader reads for itself.
    // Declared last, so that it ends first.
    std::unique_ptr<ReadAhead> ahead;

    PlaceStorage() = default;
    PlaceStorage(PlaceStorage&&) noexcept = default;
    PlaceStorage& operator=(PlaceStorage&& other) noexcept;
};

// A log read in large blocks and handed on in text mode, as pieces: a line with its line
// feed, or a 254-character piece of a longer one, carriage returns dropped, ended by Ctrl-Z.
struct LogReader {
    ByteSource source;
    // The places the blocks are read into by turns (two, or placesAhead when reading ahead),
    // each with room before it for the unread bytes of the last block and after it for
    // whole-word loads.
    PlaceStorage storage;
    ReadPlaces places{};
    std::size_t placeSize = 0;
    std::uint64_t fills = 0; // blocks read so far
    char* block = nullptr;   // the unread bytes of the last block, then the new ones: the marks' byte 0
    std::size_t begin = 0;   // the first unread byte, always where a piece starts
    std::size_t end = 0;     // one past the last byte of the log's text read in
    bool sourceEnded = false;
    bool wantsBytes = true; // the unread bytes hold no whole piece (or the block is not marked yet)
    std::vector<std::uint64_t> lineFeeds, carriageReturns, strayCarriageReturns, lookAt; // marks of the block
    std::vector<std::uint64_t> startsShowingBytes; // the marking's room
    bool manyToLookAt = true; // the last words walked held many line starts worth a look
    bool everyLine = false; // the block's lines are all visited, not only those worth a look
    BlockSample lastBlock;  // what the block (the last one, when the next is read) held
    PieceColumns markedFor; // what the block's look-at marks were made for
    std::vector<std::uint32_t> listed; // positions of the marks of some words, in order
    std::vector<std::string_view> batch; // the pieces handed on by the last call
    std::size_t batchCount = 0;
    std::size_t batchNext = 0; // for the one-at-a-time readers
};

// What every line a caller looks for shows besides its date: its tag at columns 18 to 21,
// and at column 23 one of a few first characters of its message.
struct LineSieve {
    std::array<char, 4> tag{};
    std::array<bool, 256> messageStarts{};
};

// The longest piece of a line handed on at once.
constexpr std::size_t longestPiece = 254;
constexpr std::size_t logBlockSize = 128 * 1024;
// Tests and the fuzzer shrink the buffer, to no less than this, to reach its edges with little data.
constexpr std::size_t smallestLogBuffer = 2 * (longestPiece + 2);

// Once the reader has handed on the log's end, it touches the source no more.
void startLogReader(LogReader& log, ByteSource source, std::size_t bufferSize = logBlockSize);

// The next pieces of the log, in order: every piece when `day` is null, otherwise only the
// pieces of 11 characters or more whose date columns hold the day's key. Empty at the end.
// The views live until the next call; every piece ends with its line feed in its buffer,
// and the 64 bytes from a piece's start can be read (for compares of whole words).
//
// With a sieve, a line that does not show what the sieve asks for may be left out; pieces of
// long lines and lines with stray carriage returns may be handed on all the same.
std::span<const std::string_view> readPieces(LogReader& log, const DateKey* day, const LineSieve* sieve = nullptr);

// The next piece readPieces hands on for `day` (every piece when it is null), one at a time.
// The view lives until the next call.
std::optional<std::string_view> readPiece(LogReader& log, const DateKey* day);

// The next piece, one at a time.
std::optional<std::string_view> readLogLine(LogReader& log);

// How a block's lines are visited: each block as the last one asks, or always one way (for
// tests and the fuzzer, to reach both).
enum class LineWalk { asTheBlocksAsk, everyLine, linesWorthALook };
void chooseLineWalk(LineWalk walk);

// Whether the next block is read on a second thread while a block is walked: where the
// processor runs two threads at once, or always or never (for tests and the fuzzer).
enum class ReadAheadUse { whereItPays, never, always };
void chooseReadAhead(ReadAheadUse use);

} // namespace kestrow
