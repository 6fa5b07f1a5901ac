#include "log_file.hpp"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrow {

namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

int descriptorOf(const LogHandle& log) { return static_cast<int>(log.handle); }

} // namespace

std::string resolveLogName(int directoryFd, std::string_view name)
{
    std::string exact(name);
    struct stat status{};
    if (::fstatat(directoryFd, exact.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return exact;
    int listingFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listingFd < 0)
        return exact;
    DIR* listing = ::fdopendir(listingFd);
    if (listing == nullptr) {
        ::close(listingFd);
        return exact;
    }
    std::string best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view candidate = entry->d_name;
        if (equalIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(listing);
    return best.empty() ? exact : best;
}

bool openLogAt(int directoryFd, std::string_view name, LogHandle& log)
{
    log = LogHandle{};
    std::string path = resolveLogName(directoryFd, name);
    struct stat status{};
    // Checked before opening so that no device or FIFO is ever opened, and again after.
    if (::fstatat(directoryFd, path.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode))
        return false;
    int fd = ::openat(directoryFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    log.handle = fd;
    log.bytesLeft = static_cast<std::uint64_t>(status.st_size);
    return true;
}

bool openLog(std::string_view name, LogHandle& log) { return openLogAt(AT_FDCWD, name, log); }

std::size_t readLog(LogHandle& log, char* into, std::size_t space)
{
    if (space > log.bytesLeft)
        space = static_cast<std::size_t>(log.bytesLeft);
    if (space == 0)
        return 0;
    for (;;) {
        ssize_t got = ::read(descriptorOf(log), into, space);
        if (got >= 0) {
            log.bytesLeft -= static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR)
            return 0; // a read error ends the log like its end
    }
}

void closeLog(LogHandle& log)
{
    if (log.handle >= 0)
        ::close(descriptorOf(log));
    log = LogHandle{};
}

} // namespace kestrow
