/*
 * Gathers text in a pending buffer and hands it on in bulk, to a descriptor or to a caller's
 * string. The number and dot writers go through writeText, which flushes once 8192 bytes wait;
 * flushOutput turns code page 437 into UTF-8 for a UTF-8 terminal. The first write error stays in
 * out.error: later text is dropped and later flushes return false, so checking the last flush is
 * enough.
 */
#include "output.hpp"

#include "console.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <ctime>

#include <poll.h>
#include <unistd.h>

namespace kestrow {

namespace {

constexpr std::size_t flushThreshold = 8192;
constexpr std::int64_t dotFlushInterval = 40'000'000; // ns: smooth to the eye, rare for the kernel

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool writeAll(int fd, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // Whoever started us may have left the descriptor non-blocking: a slow
                // reader is no failure, so wait until it takes more.
                pollfd writable{fd, POLLOUT, 0};
                if (::poll(&writable, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            // After a failed poll, errno is poll's own by now, and that is what gets recorded.
            error = errno;
            return false;
        }
        // Without this, a write that takes nothing would be repeated forever.
        if (written == 0) {
            error = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

template<typename Number>
void writeNumber(Output& out, Number value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so to_chars has room.
    std::array<char, 16> digits{};
    auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    writeText(out, std::string_view(digits.data(), static_cast<std::size_t>(result.ptr - digits.data())));
}

} // namespace

// The string is held by pointer, so it must outlive the returned Output.
Output captureOutput(std::string& bytes)
{
    Output out;
    out.fd = -1;
    out.capture = &bytes;
    return out;
}

Output standardOutput()
{
    Output out;
    out.fd = STDOUT_FILENO;
    out.isTerminal = ::isatty(STDOUT_FILENO) == 1;
    out.utf8Terminal = out.isTerminal && localeUsesUtf8();
    out.pending.reserve(flushThreshold);
    return out;
}

void writeText(Output& out, std::string_view text)
{
    if (out.error != 0)
        return;
    out.pending.append(text);
    if (out.pending.size() >= flushThreshold)
        flushOutput(out);
}

void writeUnsigned(Output& out, std::uint32_t value) { writeNumber(out, value); }

void writeSigned(Output& out, std::int32_t value) { writeNumber(out, value); }

void writeProgressDot(Output& out)
{
    writeText(out, ".");
    if (!out.isTerminal)
        return;
    std::int64_t now = monotonicNanoseconds();
    // After a flush at 0 ms, dots at 10 and 30 ms wait, and one at 45 ms sends all three.
    if (now - out.lastFlushNanoseconds >= dotFlushInterval)
        flushOutput(out);
}

bool flushOutput(Output& out)
{
    if (out.error == 0 && !out.pending.empty()) {
        std::string converted;
        std::string_view bytes = out.pending;
        if (out.utf8Terminal) {
            converted = cp437ToUtf8(bytes);
            bytes = converted;
        }
        if (out.capture != nullptr)
            out.capture->append(bytes);
        else
            writeAll(out.fd, bytes, out.error);
    }
    // Cleared after a failed write too, so the same bytes are not tried again.
    out.pending.clear();
    if (out.isTerminal)
        out.lastFlushNanoseconds = monotonicNanoseconds();
    return out.error == 0;
}

} // namespace kestrow
