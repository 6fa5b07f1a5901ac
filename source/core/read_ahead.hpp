#pragma once

#include "byte_source.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kestrow {

// Reads a source's next block on a thread of its own while the caller walks the last one, so
// that the system's copying of the bytes and the walk over them take place at the same time.
// The fills go by turns into a few places: fill n into place n % placesAhead. The first fill
// of every place is asked for at the start; the caller asks for the next one whenever it is
// done with a place.
constexpr std::size_t placesAhead = 4;
using ReadPlaces = std::array<char*, placesAhead>;

struct ReadAhead {
    ByteSource source;
    ReadPlaces places{};
    std::size_t space = 0;
    std::array<std::size_t, placesAhead> got{}; // of the last fill into each place
    // The fills asked for so far; the top bit asks the thread to end, in the same word, so
    // that it never reads into a place it was not given.
    std::atomic<std::uint32_t> asked{0};
    std::atomic<std::uint32_t> done{0};
    // Where one side sleeps until the other changes one of the two words.
    std::mutex sleep;
    std::condition_variable changed;
    std::thread thread;

    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();
};

// False, and no thread, when the system gives none: the caller then reads for itself.
bool startReadAhead(ReadAhead& ahead, ByteSource source, ReadPlaces places, std::size_t space);

// The bytes of fill `fill`, once they are in; 0 at the source's end.
std::size_t takeFill(ReadAhead& ahead, std::uint64_t fill);

// Asks for the next fill, into the place the caller is done with (that of the fill before the
// one it took last).
void askNextFill(ReadAhead& ahead);

// Ends the thread, after the read it is in: the source is not touched again.
void stopReadAhead(ReadAhead& ahead);

} // namespace kestrow
