#include "system.hpp"

#include <algorithm>
#include <string>

#include <windows.h>

namespace kestrow {

namespace {

HANDLE handleOf(const LogHandle& log) { return reinterpret_cast<HANDLE>(log.handle); }

// A file on a disk, not a folder: pipes, consoles and devices under a log's name are no log.
bool isRegularFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileInformationByHandle(file, &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace

// Windows finds a name whatever its letter case, so the name is opened as it is.
bool openLog(std::string_view name, LogHandle& log)
{
    log = LogHandle{};
    std::string path(name);
    // Shared for writing and deleting, so that a log the mailer holds open is read and the
    // mailer goes on writing. Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    if (!isRegularFile(file) || ::GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0) {
        ::CloseHandle(file);
        return false;
    }
    log.handle = reinterpret_cast<std::intptr_t>(file);
    log.bytesLeft = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

std::size_t readLog(LogHandle& log, char* into, std::size_t space)
{
    if (log.handle == -1)
        return 0;
    // One ReadFile takes at most a DWORD's worth.
    std::uint64_t wanted = std::min<std::uint64_t>({space, log.bytesLeft, MAXDWORD});
    if (wanted == 0)
        return 0;
    DWORD got = 0;
    if (::ReadFile(handleOf(log), into, static_cast<DWORD>(wanted), &got, nullptr) == 0)
        return 0; // a read error ends the log like its end
    log.bytesLeft -= got;
    return got;
}

void closeLog(LogHandle& log)
{
    if (log.handle != -1)
        ::CloseHandle(handleOf(log));
    log = LogHandle{};
}

} // namespace kestrow
