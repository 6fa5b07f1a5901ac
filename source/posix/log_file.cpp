#include "log_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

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

namespace {

LogFaultKind kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return LogFaultKind::folder;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return LogFaultKind::device;
    return LogFaultKind::notAFile;
}

bool refuse(LogHandle& log, int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        log.fault.kind = LogFaultKind::missing;
        break;
    case EACCES:
    case EPERM:
        log.fault.kind = LogFaultKind::noPermission;
        break;
    case EMFILE:
    case ENFILE:
        log.fault.kind = LogFaultKind::noFreeHandle;
        break;
    case EISDIR:
        log.fault.kind = LogFaultKind::folder;
        break;
    default:
        log.fault.kind = LogFaultKind::refused;
        break;
    }
    log.fault.systemError = error;
    return false;
}

bool refuseFile(LogHandle& log, mode_t mode)
{
    log.fault.kind = kindOfFile(mode);
    return false;
}

} // namespace

bool openLogAt(int directoryFd, std::string_view name, LogHandle& log)
{
    log = LogHandle{};
    std::string path = resolveLogName(directoryFd, name);
    struct stat status{};
    // Checked before opening so that no device or FIFO is ever opened, and again after.
    if (::fstatat(directoryFd, path.c_str(), &status, 0) != 0)
        return refuse(log, errno);
    if (!S_ISREG(status.st_mode))
        return refuseFile(log, status.st_mode);
    int fd = ::openat(directoryFd, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refuse(log, errno);
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(log, error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuseFile(log, status.st_mode);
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
        if (got > 0) {
            log.bytesLeft -= static_cast<std::uint64_t>(got);
            log.bytesRead += static_cast<std::uint64_t>(got);
            return static_cast<std::size_t>(got);
        }
        if (got == 0)
            return endLogEarly(log, LogFaultKind::shrank, 0);
        if (errno != EINTR)
            return endLogEarly(log, LogFaultKind::readFailed, errno);
    }
}

void closeLog(LogHandle& log)
{
    if (log.handle >= 0)
        ::close(descriptorOf(log));
    log = LogHandle{};
}

std::string systemErrorText(int code) { return ::strerror(code); }

} // namespace kestrow
