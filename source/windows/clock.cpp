#include "system.hpp"

#include <windows.h>

namespace kestrow {

LocalTime readLocalTime()
{
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    return {now.wDay, now.wMonth, now.wHour, now.wMinute, now.wSecond};
}

std::int64_t monotonicMilliseconds() { return static_cast<std::int64_t>(::GetTickCount64()); }

} // namespace kestrow
