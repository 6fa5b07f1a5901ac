#pragma once

// The DOS and BIOS services the program calls, by software interrupt. The program runs in one
// segment, which every segment register holds, so a pointer's low 16 bits are the offset a
// service takes with it (DS:DX and the like).

#include <cstdint>

namespace kestrow::dos {

// The 16-bit registers a service takes and gives.
struct Registers {
    std::uint16_t ax = 0;
    std::uint16_t bx = 0;
    std::uint16_t cx = 0;
    std::uint16_t dx = 0;
    std::uint16_t si = 0;
    std::uint16_t di = 0;
    bool carry = false; // DOS's sign of a failed call; ax then holds the error code
};

template<int number>
inline void callInterrupt(Registers& registers)
{
    // Passed as 32-bit values and taken back whole: a service that changes a register's upper
    // half changes nothing the compiled code relies on. EBP and ES are kept around the call:
    // the compiled code addresses its frame through EBP and copies through ES, and some calls
    // give back an address in ES:BP (the video BIOS's font, AX=1130h) or lose BP. The pops leave
    // the carry as the call set it.
    std::uint32_t eax = registers.ax, ebx = registers.bx, ecx = registers.cx, edx = registers.dx;
    std::uint32_t esi = registers.si, edi = registers.di;
    std::uint8_t carry = 0;
    asm volatile("pushl %%ebp\n\tpush %%es\n\tint %[number]\n\tpop %%es\n\tpopl %%ebp\n\tsetc %[carry]"
                 : [carry] "=m"(carry), "+a"(eax), "+b"(ebx), "+c"(ecx), "+d"(edx), "+S"(esi), "+D"(edi)
                 : [number] "i"(number)
                 : "memory", "cc");
    registers = {static_cast<std::uint16_t>(eax), static_cast<std::uint16_t>(ebx), static_cast<std::uint16_t>(ecx),
                 static_cast<std::uint16_t>(edx), static_cast<std::uint16_t>(esi), static_cast<std::uint16_t>(edi),
                 carry != 0};
}

// INT 21h. Every DOS call of the program goes through this one function, so that the test
// build of the program can make any of them fail.
void callDos(Registers& registers);
// INT 2Fh, the multiplex service resident drivers answer on (ANSI.SYS among them).
void callMultiplex(Registers& registers);

inline std::uint16_t offsetOf(const void* pointer)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

// DOS's error codes that the program tells apart.
enum ErrorCode : int {
    fileNotFound = 2,
    pathNotFound = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidHandle = 6,
    sharingViolation = 32,
    lockViolation = 33,
    diskFull = 39,
    failedAfterCriticalError = 83, // the critical error handler answered "fail"
};

// IOCTL's word of a handle (AX=4400h): what kind of file or device it is.
enum DeviceBits : std::uint16_t {
    consoleInput = 1U << 0,
    consoleOutput = 1U << 1,
    nullDevice = 1U << 2,
    isDevice = 1U << 7,
};

// The word of a handle, or false when DOS knows no such open handle.
inline bool handleInformation(std::uint16_t handle, std::uint16_t& information)
{
    Registers call{.ax = 0x4400, .bx = handle};
    callDos(call);
    information = call.dx;
    return !call.carry;
}

} // namespace kestrow::dos
