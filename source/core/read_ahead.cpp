#include "read_ahead.hpp"

#include <functional>

namespace kestrow {

namespace {

constexpr std::uint32_t stopAsked = 0x8000'0000u;
constexpr std::uint32_t fillCount = stopAsked - 1;
static_assert((fillCount + 1) % placesAhead == 0, "fills counted modulo fillCount + 1 keep their places");

// About the time the walk over a block and the read of the next differ by: a wait that long
// is spent awake, as waking a thread that sleeps costs each side a system call.
constexpr int spinsBeforeSleep = 1024;

inline void relax()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#endif
}

// Waits until `word` no longer holds `seen`. (Not std::atomic's own wait: with it the Windows
// build hung under Wine, a wake-up lost.)
void waitForChange(ReadAhead& ahead, const std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    for (int spin = 0; spin < spinsBeforeSleep; ++spin) {
        if (word.load(std::memory_order_acquire) != seen)
            return;
        relax();
    }
    std::unique_lock<std::mutex> lock(ahead.sleep);
    ahead.changed.wait(lock, [&] { return word.load(std::memory_order_acquire) != seen; });
}

// Wakes the other side if it sleeps: the change, made before, is seen by a sleeper that
// looks once the lock is free.
void tellChange(ReadAhead& ahead)
{
    { std::lock_guard<std::mutex> lock(ahead.sleep); }
    ahead.changed.notify_all();
}

void readAhead(ReadAhead& ahead)
{
    for (std::uint32_t fill = 0;; fill = (fill + 1) & fillCount) {
        for (;;) {
            const std::uint32_t asked = ahead.asked.load(std::memory_order_acquire);
            if ((asked & stopAsked) != 0)
                return;
            if (asked != fill)
                break;
            waitForChange(ahead, ahead.asked, asked);
        }
        const std::size_t got = ahead.source.read(ahead.source.context, ahead.places[fill % placesAhead], ahead.space);
        ahead.got[fill % placesAhead] = got;
        ahead.done.store((fill + 1) & fillCount, std::memory_order_release);
        tellChange(ahead);
        if (got == 0)
            return;
    }
}

} // namespace

ReadAhead::~ReadAhead() { stopReadAhead(*this); }

bool startReadAhead(ReadAhead& ahead, ByteSource source, ReadPlaces places, std::size_t space)
{
    ahead.source = source;
    ahead.places = places;
    ahead.space = space;
    ahead.asked.store(placesAhead, std::memory_order_release);
    try {
        ahead.thread = std::thread(readAhead, std::ref(ahead));
    } catch (...) { // std::system_error, or std::bad_alloc for the thread's own record
        return false;
    }
    return true;
}

std::size_t takeFill(ReadAhead& ahead, std::uint64_t fill)
{
    const auto counted = static_cast<std::uint32_t>(fill & fillCount);
    // The fills done are fill + 1 to fill + placesAhead once this one is in (counted modulo
    // fillCount + 1), fill or fewer before.
    for (std::uint32_t done = ahead.done.load(std::memory_order_acquire);
         ((done - counted - 1) & fillCount) >= placesAhead; done = ahead.done.load(std::memory_order_acquire))
        waitForChange(ahead, ahead.done, done);
    return ahead.got[counted % placesAhead];
}

void askNextFill(ReadAhead& ahead)
{
    // Only the caller's thread changes the word.
    ahead.asked.store((ahead.asked.load(std::memory_order_relaxed) + 1) & fillCount, std::memory_order_release);
    tellChange(ahead);
}

void stopReadAhead(ReadAhead& ahead)
{
    if (!ahead.thread.joinable())
        return;
    ahead.asked.fetch_or(stopAsked, std::memory_order_release);
    tellChange(ahead);
    ahead.thread.join();
}

} // namespace kestrow
