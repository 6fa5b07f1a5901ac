#include "dos_calls.hpp"
#include "system.hpp"

#include <algorithm>
#include <array>

namespace kestrow {

namespace {

using dos::Registers;

constexpr std::uint16_t standardOutputHandle = 1;
constexpr std::uint16_t standardErrorHandle = 2;
constexpr std::string_view clearScreen = "\033[2J";
constexpr std::string_view cursorHome = "\033[H";

bool isConsoleOutput(std::uint16_t information)
{
    return (information & dos::isDevice) != 0 && (information & dos::consoleOutput) != 0;
}

bool writesToConsole(std::uint16_t handle)
{
    std::uint16_t information = 0;
    return dos::handleInformation(handle, information) && isConsoleOutput(information);
}

// ANSI.SYS answers on the multiplex interrupt from DOS 4 on. Without it the console shows an
// escape sequence as its characters, so the program clears the screen through the BIOS.
bool consoleTakesEscapes()
{
    Registers call{.ax = 0x1a00};
    dos::callMultiplex(call);
    return (call.ax & 0xff) == 0xff;
}

OutputFailure failureOf(int error)
{
    switch (error) {
    case dos::accessDenied:
    case dos::invalidHandle:
        return OutputFailure::notOpen;
    case dos::diskFull:
        return OutputFailure::noSpace;
    default:
        return OutputFailure::other;
    }
}

bool writeBytes(std::uint16_t handle, std::string_view bytes, OutputFailure& failure)
{
    Registers call{.ax = 0x4000, .bx = handle, .cx = static_cast<std::uint16_t>(bytes.size()),
                   .dx = dos::offsetOf(bytes.data())};
    dos::callDos(call);
    if (call.carry) {
        failure = failureOf(call.ax);
        return false;
    }
    // DOS writes fewer bytes than asked, without an error, when the disk is full.
    if (call.ax != bytes.size()) {
        failure = OutputFailure::noSpace;
        return false;
    }
    return true;
}

// Every line end as CR LF, as DOS's console and editors take it: the BIOS moves down on a
// bare line feed without going back to the line's start.
bool writeWithCarriageReturns(std::uint16_t handle, std::string_view text, OutputFailure& failure)
{
    std::array<char, 512> converted{};
    std::size_t filled = 0;
    for (char byte : text) {
        if (filled + 2 > converted.size()) {
            if (!writeBytes(handle, {converted.data(), filled}, failure))
                return false;
            filled = 0;
        }
        if (byte == '\n')
            converted[filled++] = '\r';
        converted[filled++] = byte;
    }
    return filled == 0 || writeBytes(handle, {converted.data(), filled}, failure);
}

void moveCursorHome()
{
    Registers page{.ax = 0x0f00};
    dos::callInterrupt<0x10>(page);
    Registers home{.ax = 0x0200, .bx = static_cast<std::uint16_t>(page.bx & 0xff00), .dx = 0};
    dos::callInterrupt<0x10>(home);
}

// What ESC[2J and ESC[H do, by the BIOS: the whole text screen blank in the colours at the
// cursor, the cursor top left.
void clearConsole()
{
    Registers mode{.ax = 0x0f00};
    dos::callInterrupt<0x10>(mode);
    const std::uint16_t page = mode.bx & 0xff00;
    const std::uint16_t lastColumn = static_cast<std::uint16_t>((mode.ax >> 8) - 1);
    // The last row, from the EGA's and VGA's BIOS; a CGA or MDA has 25 rows and leaves it.
    Registers rows{.ax = 0x1130, .bx = 0, .dx = 24};
    dos::callInterrupt<0x10>(rows);
    const std::uint16_t lastRow = rows.dx & 0xff;
    Registers colours{.ax = 0x0800, .bx = page};
    dos::callInterrupt<0x10>(colours);
    const std::uint16_t attribute = colours.ax & 0xff00;
    Registers scroll{.ax = 0x0600, .bx = attribute, .cx = 0,
                     .dx = static_cast<std::uint16_t>((lastRow << 8) | (lastColumn & 0xff))};
    dos::callInterrupt<0x10>(scroll);
    moveCursorHome();
}

bool writeToConsoleWithoutEscapes(std::string_view text, OutputFailure& failure)
{
    while (!text.empty()) {
        const std::size_t escape = std::min(text.find('\033'), text.size());
        if (escape > 0 && !writeWithCarriageReturns(standardOutputHandle, text.substr(0, escape), failure))
            return false;
        text.remove_prefix(escape);
        if (text.starts_with(clearScreen)) {
            clearConsole();
            text.remove_prefix(clearScreen.size());
        } else if (text.starts_with(cursorHome)) {
            moveCursorHome();
            text.remove_prefix(cursorHome.size());
        } else if (!text.empty()) {
            if (!writeWithCarriageReturns(standardOutputHandle, text.substr(0, 1), failure))
                return false;
            text.remove_prefix(1);
        }
    }
    return true;
}

} // namespace

OutputTraits inspectStandardOutput()
{
    OutputTraits traits;
    std::uint16_t information = 0;
    if (!dos::handleInformation(standardOutputHandle, information))
        traits.failure = OutputFailure::notOpen;
    else
        traits.terminal = isConsoleOutput(information);
    return traits;
}

bool writeStandardOutput(std::string_view text, OutputFailure& failure)
{
    static const bool clearByBios = writesToConsole(standardOutputHandle) && !consoleTakesEscapes();
    if (clearByBios)
        return writeToConsoleWithoutEscapes(text, failure);
    return writeWithCarriageReturns(standardOutputHandle, text, failure);
}

// DOS has no pipes that end: a "pipe" is a file that the next program reads afterwards.
void endLikeAFilter() {}

void writeStandardError(std::string_view text)
{
    OutputFailure ignored = OutputFailure::none;
    writeWithCarriageReturns(standardErrorHandle, text, ignored);
}

} // namespace kestrow
