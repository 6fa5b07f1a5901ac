#include "read_ahead.hpp"

#include <functional>
#include <system_error>

namespace kestrow {

namespace {

constexpr std::uint32_t stopAsked = 0x8000'0000u;
constexpr std::uint32_t fillCount = stopAsked - 1;

// About the time the walk over a block and the read of the next differ by: a wait that long
// is spent awake, as waking a thread that sleeps costs each side a system call.
constexpr int spinsBeforeSleep = 1024;

inline void relax()
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_ia32_pause();
#endif
}

// Waits until `word` no longer holds `seen`. (Not std::atomic's own wait: the C++ library of
// the Windows build can miss a wake-up there.)
void waitForChange(ReadAhead& ahead, const std::atomic<std::uint32_t>& word, std::uint32_t seen)
{
    for (int spin = 0; spin < spinsBeforeSleep; ++spin) {
        if (word.load(std::memory_order_acquire) != seen)
            return;
        relax();
        if (spin % 16 == 15)
            std::this_thread::yield();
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
        const std::size_t got = ahead.source.read(ahead.source.context, ahead.places[fill % 2], ahead.space);
        ahead.got[fill % 2] = got;
        ahead.done.store((fill + 1) & fillCount, std::memory_order_release);
        tellChange(ahead);
        if (got == 0)
            return;
    }
}

} // namespace

ReadAhead::~ReadAhead() { stopReadAhead(*this); }

bool startReadAhead(ReadAhead& ahead, ByteSource source, std::array<char*, 2> places, std::size_t space)
{
    ahead.source = source;
    ahead.places = places;
    ahead.space = space;
    ahead.asked.store(2, std::memory_order_release);
    try {
        ahead.thread = std::thread(readAhead, std::ref(ahead));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::size_t takeFill(ReadAhead& ahead, std::uint32_t fill)
{
    fill &= fillCount;
    // The fills done are fill + 1 or fill + 2 once this one is in (counted modulo fillCount + 1).
    for (std::uint32_t done = ahead.done.load(std::memory_order_acquire); ((done - fill - 1) & fillCount) >= 2;
         done = ahead.done.load(std::memory_order_acquire))
        waitForChange(ahead, ahead.done, done);
    return ahead.got[fill % 2];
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
