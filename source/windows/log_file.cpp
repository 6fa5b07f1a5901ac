#include "system.hpp"

#include <algorithm>
#include <string>

#include <windows.h>

namespace kestrow {

namespace {

HANDLE handleOf(const LogHandle& log) { return reinterpret_cast<HANDLE>(log.handle); }

bool refuse(LogHandle& log, LogFaultKind kind, DWORD error = 0)
{
    log.fault.kind = kind;
    log.fault.systemError = static_cast<int>(error);
    return false;
}

// A folder does not open without FILE_FLAG_BACKUP_SEMANTICS: it is refused as if access were denied.
bool refuseByError(LogHandle& log, const std::string& path, DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return refuse(log, LogFaultKind::missing, error);
    case ERROR_ACCESS_DENIED: {
        DWORD attributes = ::GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return refuse(log, LogFaultKind::folder);
        return refuse(log, LogFaultKind::noPermission, error);
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return refuse(log, LogFaultKind::locked, error);
    case ERROR_TOO_MANY_OPEN_FILES:
        return refuse(log, LogFaultKind::noFreeHandle, error);
    default:
        return refuse(log, LogFaultKind::refused, error);
    }
}

// A file on a disk, not a folder: pipes, consoles and devices under a log's name are no log.
LogFaultKind kindOfFile(HANDLE file)
{
    switch (::GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_CHAR:
        return LogFaultKind::device;
    default:
        return LogFaultKind::notAFile;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileInformationByHandle(file, &information) == 0)
        return LogFaultKind::refused;
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return LogFaultKind::folder;
    return LogFaultKind::none;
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
        return refuseByError(log, path, ::GetLastError());
    LogFaultKind kind = kindOfFile(file);
    LARGE_INTEGER size{};
    if (kind == LogFaultKind::none && (::GetFileSizeEx(file, &size) == 0 || size.QuadPart < 0))
        kind = LogFaultKind::refused;
    if (kind != LogFaultKind::none) {
        const DWORD error = kind == LogFaultKind::refused ? ::GetLastError() : 0;
        ::CloseHandle(file);
        return refuse(log, kind, error);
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
        return endLogEarly(log, LogFaultKind::readFailed, static_cast<int>(::GetLastError()));
    if (got == 0)
        return endLogEarly(log, LogFaultKind::shrank, 0);
    log.bytesLeft -= got;
    log.bytesRead += got;
    return got;
}

void closeLog(LogHandle& log)
{
    if (log.handle != -1)
        ::CloseHandle(handleOf(log));
    log = LogHandle{};
}

// In the console's code page, where the system's words go as they stand.
std::string systemErrorText(int code)
{
    wchar_t* words = nullptr;
    DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                        FORMAT_MESSAGE_IGNORE_INSERTS,
                                    nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&words), 0,
                                    nullptr);
    std::wstring wide = length > 0 && words != nullptr ? std::wstring(words, length) : std::wstring();
    ::LocalFree(words);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' || wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "Windows-Fehler " + std::to_string(code);
    const UINT codePage = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : CP_OEMCP;
    int bytes = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string text(static_cast<std::size_t>(std::max(bytes, 0)), '?');
    ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), bytes, nullptr,
                          nullptr);
    return text;
}

} // namespace kestrow
