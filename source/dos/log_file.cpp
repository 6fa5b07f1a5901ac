#include "dos_calls.hpp"
#include "system.hpp"

#include <string>

namespace kestrow {

namespace {

using dos::Registers;

// Read-only, and shared: the mailer may hold its log open for writing all the while.
constexpr std::uint16_t readOnlyDenyNone = 0x40;
constexpr std::uint16_t directoryAttribute = 0x10;
// DOS reads at most 64 KiB less one byte a call.
constexpr std::size_t largestRead = 0xfff0;

std::uint16_t handleOf(const LogHandle& log) { return static_cast<std::uint16_t>(log.handle); }

void closeHandle(std::uint16_t handle)
{
    Registers call{.ax = 0x3e00, .bx = handle};
    dos::callDos(call);
}

bool isFolder(const std::string& name)
{
    Registers call{.ax = 0x4300, .dx = dos::offsetOf(name.c_str())};
    dos::callDos(call);
    return !call.carry && (call.cx & directoryAttribute) != 0;
}

bool refuse(LogHandle& log, const std::string& name, int error)
{
    switch (error) {
    case dos::fileNotFound:
    case dos::pathNotFound:
        log.fault.kind = LogFaultKind::missing;
        break;
    case dos::tooManyOpenFiles:
        log.fault.kind = LogFaultKind::noFreeHandle;
        break;
    case dos::accessDenied:
        // DOS refuses a folder as it refuses a file it may not read.
        log.fault.kind = isFolder(name) ? LogFaultKind::folder : LogFaultKind::noPermission;
        break;
    case dos::sharingViolation:
    case dos::lockViolation:
        log.fault.kind = LogFaultKind::locked;
        break;
    default:
        log.fault.kind = LogFaultKind::refused;
        break;
    }
    log.fault.systemError = error;
    return false;
}

bool refuseOpen(LogHandle& log, std::uint16_t handle, LogFaultKind kind, int error)
{
    closeHandle(handle);
    log.fault.kind = kind;
    log.fault.systemError = error;
    return false;
}

// Moves the file pointer; its new place from the start.
bool seek(std::uint16_t handle, std::uint8_t from, std::uint32_t offset, std::uint32_t& place, int& error)
{
    Registers call{.ax = static_cast<std::uint16_t>(0x4200 | from), .bx = handle,
                   .cx = static_cast<std::uint16_t>(offset >> 16), .dx = static_cast<std::uint16_t>(offset)};
    dos::callDos(call);
    if (call.carry) {
        error = call.ax;
        return false;
    }
    place = (std::uint32_t{call.dx} << 16) | call.ax;
    return true;
}

} // namespace

// DOS finds a name whatever its letter case, so the exact name is the only one to try.
bool openLog(std::string_view name, LogHandle& log)
{
    log = LogHandle{};
    const std::string path(name);
    Registers open{.ax = static_cast<std::uint16_t>(0x3d00 | readOnlyDenyNone), .dx = dos::offsetOf(path.c_str())};
    dos::callDos(open);
    if (open.carry)
        return refuse(log, path, open.ax);
    const std::uint16_t handle = open.ax;
    // A device's name (CON, AUX, a COM port) opens under any extension; it is no log.
    std::uint16_t information = 0;
    if (!dos::handleInformation(handle, information))
        return refuseOpen(log, handle, LogFaultKind::refused, dos::invalidHandle);
    if ((information & dos::isDevice) != 0)
        return refuseOpen(log, handle, LogFaultKind::device, 0);
    std::uint32_t size = 0;
    std::uint32_t start = 0;
    int error = 0;
    if (!seek(handle, 2, 0, size, error) || !seek(handle, 0, 0, start, error))
        return refuseOpen(log, handle, LogFaultKind::refused, error);
    log.handle = handle;
    log.bytesLeft = size;
    return true;
}

std::size_t readLog(LogHandle& log, char* into, std::size_t space)
{
    if (space > log.bytesLeft)
        space = static_cast<std::size_t>(log.bytesLeft);
    if (space > largestRead)
        space = largestRead;
    if (space == 0)
        return 0;
    Registers read{.ax = 0x3f00, .bx = handleOf(log), .cx = static_cast<std::uint16_t>(space),
                   .dx = dos::offsetOf(into)};
    dos::callDos(read);
    if (read.carry)
        return endLogEarly(log, LogFaultKind::readFailed, read.ax);
    if (read.ax == 0)
        return endLogEarly(log, LogFaultKind::shrank, 0);
    log.bytesLeft -= read.ax;
    log.bytesRead += read.ax;
    return read.ax;
}

void closeLog(LogHandle& log)
{
    if (log.handle >= 0)
        closeHandle(handleOf(log));
    log = LogHandle{};
}

} // namespace kestrow
