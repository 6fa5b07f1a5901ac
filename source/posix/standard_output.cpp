#include "code_page.hpp"
#include "system.hpp"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kestrow {

namespace {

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
            error = errno;
            return false;
        }
        if (written == 0) {
            error = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string_view describeWriteError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "kein Platz mehr auf dem Datentraeger";
    case EBADF:
        return "die Standardausgabe ist nicht zum Schreiben offen";
    case EFBIG:
        return "die Datei ist zu gross";
    case EIO:
        return "Ein-/Ausgabefehler";
    case EPIPE:
        return "niemand liest sie mehr";
    default:
        return "Schreibfehler";
    }
}

bool isTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

// Ends the program the way a filter ends when its reader has gone; returns only when the
// signal cannot end it.
void endLikeAFilter()
{
    std::signal(SIGPIPE, SIG_DFL);
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    ::sigprocmask(SIG_UNBLOCK, &brokenPipe, nullptr);
    std::raise(SIGPIPE);
}

} // namespace

OutputTraits inspectStandardOutput()
{
    OutputTraits traits;
    if (::fcntl(STDOUT_FILENO, F_GETFD) < 0)
        traits.error = EBADF;
    traits.terminal = isTerminal();
    return traits;
}

bool writeStandardOutput(std::string_view text, int& error)
{
    static const bool convertToUtf8 = isTerminal() && localeUsesUtf8();
    if (!convertToUtf8)
        return writeAll(STDOUT_FILENO, text, error);
    return writeAll(STDOUT_FILENO, cp437ToUtf8(text), error);
}

void reportOutputFailure(int error)
{
    if (error == EPIPE)
        endLikeAFilter();
    std::string sentence = "Kestrow konnte die Ausgabe nicht schreiben: ";
    sentence += describeWriteError(error);
    sentence += ".\n";
    ssize_t ignored = ::write(STDERR_FILENO, sentence.data(), sentence.size());
    (void)ignored;
}

} // namespace kestrow
