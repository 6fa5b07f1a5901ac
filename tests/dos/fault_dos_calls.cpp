// The DOS calls of KESTFLT.COM, the test build of the DOS program: each goes to DOS as in the
// program, but for the faults that FAULTS.TXT in the current folder names, one a line:
//   ansi                  the multiplex call answers that ANSI.SYS is loaded
//   open NAME CODE        opening NAME fails with DOS error CODE
//   device NAME           NAME opens as a device
//   seek NAME CODE        moving the file pointer of NAME (to learn its size) fails with CODE
//   handles N             at most N logs open at once, as with few free file handles: an open
//                         beyond them fails with code 4
//   read NAME BYTES CODE  the read of NAME that would pass BYTES bytes fails with CODE, or with
//                         CODE 0 gives nothing, as at the end of a file that has shrunk
//   write BYTES CODE      the write to standard output that would pass BYTES bytes fails with
//                         CODE, or with CODE 0 writes fewer bytes than asked, as on a full disk
//   break                 the first read of a log meets a Ctrl-C, as DOS meets one: INT 23h
//   critical NAME         a read of NAME meets a critical error, as DOS meets a bad sector:
//                         INT 24h, and the read fails as the handler answers (83 for "fail")
// Both are raised only where the program's own handler is installed; elsewhere the read
// fails with code 1, so that a missing handler shows.
// Everything written to standard output, the console included, is kept in STDOUT.TXT too, so
// that a test sees the bytes the console was given.
// And what the program writes to standard error, which DOS's command line cannot redirect,
// goes to STDERR.TXT in the current folder, for the test to read; the first read of a key
// (from the console or standard input) leaves an empty KEYREAD.TXT there, so that a test
// can tell a run that waited for a key from one that ended before.
#include "dos_calls.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace kestrow::dos {

namespace {

struct Fault {
    std::string_view kind;
    std::string_view name;
    std::uint32_t bytes = 0;
    std::uint16_t code = 0;
};

std::array<char, 1024> faultText{};
std::array<Fault, 16> faults{};
std::size_t faultCount = 0;
bool faultsLoaded = false;

// What a handle was opened as, and how far it has been read. The name is copied: the
// program's own copy is gone once the log is open.
struct OpenFile {
    std::uint16_t handle = 0xffff;
    std::array<char, 80> nameBytes{};
    std::size_t nameLength = 0;
    std::uint32_t bytesRead = 0;

    std::string_view name() const { return {nameBytes.data(), nameLength}; }
};
std::array<OpenFile, 8> openFiles{};
std::uint32_t bytesWritten = 0;
std::uint16_t standardOutputCopy = 0xffff;
bool breakRaised = false;
std::uint16_t standardErrorFile = 0xffff;
bool keyReadMarked = false;

std::string_view nextWord(std::string_view& line)
{
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    const std::size_t end = std::min(line.find(' '), line.size());
    const std::string_view word = line.substr(0, end);
    line.remove_prefix(end);
    return word;
}

std::uint32_t numberOf(std::string_view word)
{
    std::uint32_t value = 0;
    for (char digit : word)
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
    return value;
}

void loadFaults()
{
    faultsLoaded = true;
    Registers open{.ax = 0x3d00, .dx = offsetOf("FAULTS.TXT")};
    callInterrupt<0x21>(open);
    if (open.carry)
        return;
    Registers read{.ax = 0x3f00, .bx = open.ax, .cx = faultText.size() - 1, .dx = offsetOf(faultText.data())};
    callInterrupt<0x21>(read);
    Registers close{.ax = 0x3e00, .bx = open.ax};
    callInterrupt<0x21>(close);
    std::string_view text(faultText.data(), read.carry ? 0 : read.ax);
    while (!text.empty() && faultCount < faults.size()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Fault fault;
        fault.kind = nextWord(line);
        if (fault.kind == "open" || fault.kind == "device" || fault.kind == "read" || fault.kind == "critical" ||
            fault.kind == "seek")
            fault.name = nextWord(line);
        if (fault.kind == "read" || fault.kind == "write")
            fault.bytes = numberOf(nextWord(line));
        fault.code = static_cast<std::uint16_t>(numberOf(nextWord(line)));
        if (!fault.kind.empty())
            faults[faultCount++] = fault;
    }
}

const Fault* faultOf(std::string_view kind, std::string_view name = {})
{
    for (std::size_t at = 0; at < faultCount; ++at)
        if (faults[at].kind == kind && faults[at].name == name)
            return &faults[at];
    return nullptr;
}

OpenFile* fileOf(std::uint16_t handle)
{
    for (OpenFile& file : openFiles)
        if (file.handle == handle)
            return &file;
    return nullptr;
}

void fail(Registers& registers, std::uint16_t code)
{
    registers.ax = code;
    registers.carry = true;
}

std::string_view nameAt(std::uint16_t offset)
{
    const char* name = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(offset));
    return {name, std::strlen(name)};
}

void markKeyRead()
{
    keyReadMarked = true;
    Registers create{.ax = 0x3c00, .cx = 0, .dx = offsetOf("KEYREAD.TXT")};
    callInterrupt<0x21>(create);
    if (!create.carry) {
        Registers close{.ax = 0x3e00, .bx = create.ax};
        callInterrupt<0x21>(close);
    }
}

// Appends bytes to a file of the current folder, made on the first call; what the write gave.
Registers appendTo(const char* name, std::uint16_t& file, std::uint16_t offset, std::uint16_t size)
{
    if (file == 0xffff) {
        Registers create{.ax = 0x3c00, .cx = 0, .dx = offsetOf(name)};
        callInterrupt<0x21>(create);
        file = create.carry ? 0xfffe : create.ax;
    }
    Registers write{.ax = 0x4000, .bx = file, .cx = size, .dx = offset};
    callInterrupt<0x21>(write);
    return write;
}

// Whether the vector of an interrupt points at the program's handler: its offset, as both lie in
// the program's segment (INT 21h AH=35h gives the vector in ES:BX, and ES is kept).
bool handlerInstalled(std::uint8_t number, void (*handler)())
{
    Registers vector{.ax = static_cast<std::uint16_t>(0x3500 | number)};
    callInterrupt<0x21>(vector);
    return vector.bx == offsetOf(reinterpret_cast<const void*>(handler));
}

} // namespace
} // namespace kestrow::dos

extern "C" {
void kestrowBreakHandler();
void kestrowCriticalErrorHandler();
}

namespace kestrow::dos {

void callDos(Registers& registers)
{
    if (!faultsLoaded)
        loadFaults();
    const std::uint16_t function = registers.ax >> 8;
    if (!keyReadMarked && (function == 0x07 || (function == 0x3f && registers.bx == 0)))
        markKeyRead();
    if (function == 0x3d) {
        const std::string_view name = nameAt(registers.dx);
        if (const Fault* fault = faultOf("open", name)) {
            fail(registers, fault->code);
            return;
        }
        if (const Fault* fault = faultOf("handles")) {
            const auto open = std::count_if(openFiles.begin(), openFiles.end(),
                                            [](const OpenFile& file) { return file.handle != 0xffff; });
            if (static_cast<std::uint16_t>(open) >= fault->code) {
                fail(registers, 4);
                return;
            }
        }
        callInterrupt<0x21>(registers);
        if (OpenFile* free = fileOf(0xffff); free != nullptr && !registers.carry) {
            *free = OpenFile{};
            free->handle = registers.ax;
            free->nameLength = std::min(name.size(), free->nameBytes.size());
            std::memcpy(free->nameBytes.data(), name.data(), free->nameLength);
        }
        return;
    }
    OpenFile* file = fileOf(registers.bx);
    if (function == 0x44 && (registers.ax & 0xff) == 0 && file != nullptr && faultOf("device", file->name())) {
        callInterrupt<0x21>(registers);
        registers.dx |= isDevice;
        return;
    }
    if (function == 0x42 && file != nullptr) {
        if (const Fault* fault = faultOf("seek", file->name())) {
            fail(registers, fault->code);
            return;
        }
    }
    if (function == 0x3f && file != nullptr && faultOf("break") != nullptr && !breakRaised) {
        breakRaised = true;
        if (!handlerInstalled(0x23, kestrowBreakHandler)) {
            fail(registers, 1);
            return;
        }
        asm volatile("int $0x23" ::: "memory", "cc");
    }
    if (function == 0x3f && file != nullptr && faultOf("critical", file->name()) != nullptr) {
        if (!handlerInstalled(0x24, kestrowCriticalErrorHandler)) {
            fail(registers, 1);
            return;
        }
        // A read error on drive C (AH=0: reading, DI's low byte 0Bh: read fault).
        std::uint32_t eax = 0x0002, edi = 0x000b;
        asm volatile("pushl %%ebp\n\tint $0x24\n\tpopl %%ebp" : "+a"(eax), "+D"(edi) : : "memory", "cc", "ebx", "ecx", "edx", "esi");
        fail(registers, (eax & 0xff) == 3 ? 83 : static_cast<std::uint16_t>(eax & 0xff));
        return;
    }
    if (function == 0x3f && file != nullptr) {
        if (const Fault* fault = faultOf("read", file->name());
            fault != nullptr && file->bytesRead + registers.cx > fault->bytes) {
            if (fault->code == 0)
                registers.ax = 0;
            else
                fail(registers, fault->code);
            return;
        }
        callInterrupt<0x21>(registers);
        if (!registers.carry)
            file->bytesRead += registers.ax;
        return;
    }
    if (function == 0x3e && file != nullptr)
        *file = OpenFile{};
    if (function == 0x40 && registers.bx == 2) {
        const Registers written = appendTo("STDERR.TXT", standardErrorFile, registers.dx, registers.cx);
        registers.ax = written.ax;
        registers.carry = written.carry;
        return;
    }
    if (function == 0x40 && registers.bx == 1) {
        if (const Fault* fault = faultOf("write"); fault != nullptr && bytesWritten + registers.cx > fault->bytes) {
            if (fault->code != 0) {
                fail(registers, fault->code);
                return;
            }
            registers.cx = static_cast<std::uint16_t>(fault->bytes - bytesWritten);
            const std::uint16_t offset = registers.dx;
            callInterrupt<0x21>(registers);
            bytesWritten = fault->bytes;
            if (!registers.carry)
                appendTo("STDOUT.TXT", standardOutputCopy, offset, registers.ax);
            return;
        }
        const std::uint16_t offset = registers.dx;
        callInterrupt<0x21>(registers);
        if (!registers.carry) {
            bytesWritten += registers.ax;
            appendTo("STDOUT.TXT", standardOutputCopy, offset, registers.ax);
        }
        return;
    }
    callInterrupt<0x21>(registers);
}

void callMultiplex(Registers& registers)
{
    if (!faultsLoaded)
        loadFaults();
    if (registers.ax == 0x1a00 && faultOf("ansi") != nullptr) {
        registers.ax = 0x1aff;
        return;
    }
    callInterrupt<0x2f>(registers);
}

} // namespace kestrow::dos
