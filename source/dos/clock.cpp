#include "dos_calls.hpp"
#include "system.hpp"

namespace kestrow {

namespace {

using dos::Registers;

Registers dosDate()
{
    Registers call{.ax = 0x2a00};
    dos::callDos(call);
    return call;
}

Registers dosTime()
{
    Registers call{.ax = 0x2c00};
    dos::callDos(call);
    return call;
}

int highByte(std::uint16_t word) { return word >> 8; }
int lowByte(std::uint16_t word) { return word & 0xff; }

} // namespace

LocalTime readLocalTime()
{
    // DOS gives the date and the time in two calls: read once more where midnight came between.
    Registers date = dosDate();
    Registers time = dosTime();
    if (const Registers dateAfter = dosDate(); dateAfter.dx != date.dx) {
        date = dateAfter;
        time = dosTime();
    }
    return {lowByte(date.dx), highByte(date.dx), highByte(time.cx), lowByte(time.cx), highByte(time.dx)};
}

std::int64_t monotonicMilliseconds()
{
    // The time of day, in hundredths (DOS counts about 18 ticks a second), made to run on past
    // midnight.
    static std::int64_t lastOfDay = 0;
    static std::int64_t daysPassed = 0;
    const Registers time = dosTime();
    const std::int64_t ofDay =
        ((highByte(time.cx) * 60 + lowByte(time.cx)) * 60 + highByte(time.dx)) * 1000 + lowByte(time.dx) * 10;
    if (ofDay < lastOfDay)
        daysPassed += 86'400'000;
    lastOfDay = ofDay;
    return daysPassed + ofDay;
}

} // namespace kestrow
