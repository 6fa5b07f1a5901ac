#include "console_output.hpp"

#include "code_page_437.hpp"
#include "system.hpp"

#include <algorithm>
#include <string>

#include <windows.h>

namespace kestrow {

namespace {

constexpr std::string_view clearScreen = "\033[2J";
constexpr std::string_view cursorHome = "\033[H";
// Older consoles take at most 64 KiB per WriteConsoleW.
constexpr std::size_t consoleWritePiece = 8192;

// Windows' editors (Notepad before Windows 10 1809) and the mailbox's DOS programs see a line
// end only in CR LF; the core ends each line with a line feed alone. The whole text is
// converted before any of it is written: a file or pipe gets each CR in the same write as its
// LF, and the count of a short write is one of the converted bytes, which the next write
// goes on from.
std::string withCarriageReturns(std::string_view text)
{
    std::string lines;
    for (std::size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos; lineFeed = text.find('\n')) {
        lines.append(text.substr(0, lineFeed));
        lines.append("\r\n");
        text.remove_prefix(lineFeed + 1);
    }
    lines.append(text);
    return lines;
}

bool failWithLastError(int& error)
{
    error = static_cast<int>(::GetLastError());
    if (error == 0)
        error = ERROR_WRITE_FAULT;
    return false;
}

bool writeBytes(HANDLE output, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD written = 0;
        if (::WriteFile(output, bytes.data(), piece, &written, nullptr) == 0)
            return failWithLastError(error);
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool writeConsoleText(HANDLE console, std::string_view text, int& error)
{
    std::wstring wide = cp437ToUtf16(text);
    std::wstring_view left = wide;
    while (!left.empty()) {
        auto piece = static_cast<DWORD>(std::min(left.size(), consoleWritePiece));
        DWORD written = 0;
        if (::WriteConsoleW(console, left.data(), piece, &written, nullptr) == 0)
            return failWithLastError(error);
        if (written == 0) {
            error = ERROR_WRITE_FAULT;
            return false;
        }
        left.remove_prefix(written);
    }
    return true;
}

// What the two escape sequences do, for a console that does not understand them.
bool moveCursorHome(HANDLE console, int& error)
{
    return ::SetConsoleCursorPosition(console, COORD{0, 0}) != 0 || failWithLastError(error);
}

bool clearConsole(HANDLE console, int& error)
{
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    if (::GetConsoleScreenBufferInfo(console, &screen) == 0)
        return failWithLastError(error);
    auto cells = static_cast<DWORD>(screen.dwSize.X) * static_cast<DWORD>(screen.dwSize.Y);
    DWORD done = 0;
    if (::FillConsoleOutputCharacterW(console, L' ', cells, COORD{0, 0}, &done) == 0 ||
        ::FillConsoleOutputAttribute(console, screen.wAttributes, cells, COORD{0, 0}, &done) == 0)
        return failWithLastError(error);
    return moveCursorHome(console, error);
}

bool writeConsoleWithoutEscapes(HANDLE console, std::string_view text, int& error)
{
    while (!text.empty()) {
        std::size_t escape = text.find('\033');
        std::string_view plain = text.substr(0, escape);
        if (!plain.empty() && !writeConsoleText(console, plain, error))
            return false;
        text.remove_prefix(plain.size());
        if (text.empty())
            return true;
        if (text.starts_with(clearScreen)) {
            if (!clearConsole(console, error))
                return false;
            text.remove_prefix(clearScreen.size());
        } else if (text.starts_with(cursorHome)) {
            if (!moveCursorHome(console, error))
                return false;
            text.remove_prefix(cursorHome.size());
        } else {
            if (!writeConsoleText(console, text.substr(0, 1), error))
                return false;
            text.remove_prefix(1);
        }
    }
    return true;
}

OutputFailure failureOf(int error)
{
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return OutputFailure::noSpace;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED:
        return OutputFailure::notOpen;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return OutputFailure::readerGone;
    default:
        return OutputFailure::other;
    }
}

} // namespace

bool writeAsTheHandleTakesIt(HANDLE output, std::string_view text, int& error)
{
    // A console gets CR LF too, and shows it as it shows a line feed; it keeps its cursor
    // between writes, so a CR and LF that its pieces part still end one line.
    const std::string lines = withCarriageReturns(text);
    DWORD mode = 0;
    if (::GetConsoleMode(output, &mode) == 0)
        return writeBytes(output, lines, error);
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0)
        return writeConsoleText(output, lines, error);
    return writeConsoleWithoutEscapes(output, lines, error);
}

OutputTraits inspectStandardOutput()
{
    OutputTraits traits;
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        traits.failure = OutputFailure::notOpen;
        return traits;
    }
    DWORD mode = 0;
    traits.terminal = ::GetConsoleMode(output, &mode) != 0;
    if (!traits.terminal && ::GetFileType(output) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR)
        traits.failure = OutputFailure::notOpen;
    return traits;
}

bool writeStandardOutput(std::string_view text, OutputFailure& failure)
{
    HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
        failure = OutputFailure::notOpen;
        return false;
    }
    int error = 0;
    if (writeAsTheHandleTakesIt(output, text, error))
        return true;
    failure = failureOf(error);
    return false;
}

// Windows has no signal for a reader that has gone: that is said like any other failure.
void endLikeAFilter() {}

void writeStandardError(std::string_view text)
{
    HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
    int error = 0;
    if (errors != nullptr && errors != INVALID_HANDLE_VALUE)
        writeBytes(errors, withCarriageReturns(text), error);
}

} // namespace kestrow
