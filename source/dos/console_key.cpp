#include "dos_calls.hpp"
#include "system.hpp"

namespace kestrow {

namespace {

using dos::Registers;

constexpr std::uint16_t standardInputHandle = 0;

// A key from the console, without echo and without DOS's Ctrl-C check, so that Ctrl-C is a key
// (3). A key without a character comes as 0 and then its scan code, which is read too, so that
// it is not left for the next program.
int readConsoleKey()
{
    Registers call{.ax = 0x0700};
    dos::callDos(call);
    const int character = call.ax & 0xff;
    if (character == 0) {
        Registers scanCode{.ax = 0x0700};
        dos::callDos(scanCode);
    }
    return character;
}

int readByte()
{
    unsigned char byte = 0;
    Registers call{.ax = 0x3f00, .bx = standardInputHandle, .cx = 1, .dx = dos::offsetOf(&byte)};
    dos::callDos(call);
    if (call.carry || call.ax != 1)
        return 0; // the end of the input, or a read error
    return byte;
}

} // namespace

int readKey()
{
    std::uint16_t information = 0;
    if (!dos::handleInformation(standardInputHandle, information))
        return 0;
    if ((information & dos::isDevice) != 0 && (information & dos::consoleInput) != 0)
        return readConsoleKey();
    return readByte();
}

} // namespace kestrow
