#include "dos_calls.hpp"
#include "system.hpp"

extern "C" {
// startup.S: Ctrl-C and Ctrl-Break end the program; a critical error fails the call that met it.
void kestrowBreakHandler();
void kestrowCriticalErrorHandler();
}

namespace kestrow {

namespace {

void setInterruptVector(std::uint8_t number, void (*handler)())
{
    dos::Registers call{.ax = static_cast<std::uint16_t>(0x2500 | number),
                        .dx = dos::offsetOf(reinterpret_cast<const void*>(handler))};
    dos::callDos(call);
}

} // namespace

// DOS keeps both vectors of the program's start in its program segment prefix and puts them
// back whenever the program ends, however it ends: endRun has nothing to undo.
void beginRun()
{
    setInterruptVector(0x23, kestrowBreakHandler);
    setInterruptVector(0x24, kestrowCriticalErrorHandler);
}

void endRun() {}

} // namespace kestrow
