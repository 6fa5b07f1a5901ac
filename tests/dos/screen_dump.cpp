// SCRDUMP.COM, a tool of the DOS tests: writes what the text screen shows, and where the cursor
// stands, to SCREEN.TXT in the current folder, for a test to read on the host. A batch file runs
// it right after the program whose screen the test looks at. SCREEN.TXT holds the line
//   screen ROWS COLUMNS cursor ROW COLUMN
// and then the shown page's rows, each its characters as video memory holds them and CR LF.
#include "dos_calls.hpp"

#include <array>
#include <string_view>

namespace {

using kestrow::dos::callInterrupt;
using kestrow::dos::offsetOf;
using kestrow::dos::Registers;

constexpr std::uint16_t biosDataSegment = 0x40;
constexpr std::uint16_t colourTextSegment = 0xb800;

// A byte outside the program's segment, through FS: the compiled code addresses its own data
// through DS and ES, which stay as they are.
std::uint8_t farByte(std::uint16_t segment, std::uint16_t offset)
{
    std::uint8_t value = 0;
    const std::uint32_t address = offset;
    asm volatile("mov %[segment], %%fs\n\tmovb %%fs:(%[address]), %[value]"
                 : [value] "=q"(value)
                 : [segment] "r"(segment), [address] "r"(address)
                 : "memory");
    return value;
}

std::uint16_t farWord(std::uint16_t segment, std::uint16_t offset)
{
    return static_cast<std::uint16_t>(farByte(segment, offset) |
                                      (farByte(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
}

// What is to be written, gathered a row at a time.
struct Line {
    std::array<char, 160> bytes{};
    std::uint16_t size = 0;
};

void append(Line& line, std::string_view text)
{
    for (char byte : text)
        if (line.size < line.bytes.size())
            line.bytes[line.size++] = byte;
}

void appendNumber(Line& line, unsigned value)
{
    std::array<char, 5> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < digits.size());
    while (count > 0)
        append(line, std::string_view(&digits[--count], 1));
}

bool writeLine(std::uint16_t handle, const Line& line)
{
    Registers call{.ax = 0x4000, .bx = handle, .cx = line.size, .dx = offsetOf(line.bytes.data())};
    callInterrupt<0x21>(call);
    return !call.carry && call.ax == line.size;
}

} // namespace

int main()
{
    // The BIOS's own record of the text mode: its columns, its last row (EGA and later), and
    // where in video memory the shown page starts.
    const unsigned columns = farWord(biosDataSegment, 0x4a);
    const unsigned rows = farByte(biosDataSegment, 0x84) + 1U;
    const std::uint16_t pageStart = farWord(biosDataSegment, 0x4e);
    Registers mode{.ax = 0x0f00};
    callInterrupt<0x10>(mode);
    Registers cursor{.ax = 0x0300, .bx = static_cast<std::uint16_t>(mode.bx & 0xff00)};
    callInterrupt<0x10>(cursor);

    Registers create{.ax = 0x3c00, .cx = 0, .dx = offsetOf("SCREEN.TXT")};
    callInterrupt<0x21>(create);
    if (create.carry)
        return 1;
    const std::uint16_t handle = create.ax;
    Line header;
    append(header, "screen ");
    appendNumber(header, rows);
    append(header, " ");
    appendNumber(header, columns);
    append(header, " cursor ");
    appendNumber(header, cursor.dx >> 8);
    append(header, " ");
    appendNumber(header, cursor.dx & 0xff);
    append(header, "\r\n");
    bool written = writeLine(handle, header);
    for (unsigned row = 0; row < rows && written; ++row) {
        Line line;
        for (unsigned column = 0; column < columns; ++column) {
            // Each cell is its character and then its colours.
            const char character = static_cast<char>(
                farByte(colourTextSegment, static_cast<std::uint16_t>(pageStart + (row * columns + column) * 2)));
            append(line, std::string_view(&character, 1));
        }
        append(line, "\r\n");
        written = writeLine(handle, line);
    }
    Registers close{.ax = 0x3e00, .bx = handle};
    callInterrupt<0x21>(close);
    return written ? 0 : 1;
}
