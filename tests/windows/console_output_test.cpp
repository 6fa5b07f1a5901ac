// The run's text on a console that does not process escape sequences (Windows 7 and 8.1, and
// Windows 10 and 11 where the program cannot switch their processing on): the program clears
// the screen and puts the cursor home through the console's own calls. Wine's console takes
// escapes, so the program's runs under Wine never go this way; here the text goes into a
// screen buffer whose mode says it takes none, and the buffer is read back. Last, the same
// writing to a file, whose bytes are read back.
#include "console_output.hpp"

#include "code_page_437.hpp"
#include "core_support.hpp"
#include "date_key.hpp"
#include "day_report.hpp"
#include "own_console.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>

namespace kestrow {
namespace {

using testing::OwnConsole;
using testing::ScratchFolder;
using testing::shownRows;

struct ScreenBuffer {
    ScreenBuffer()
        : handle(::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr))
    {
    }
    ~ScreenBuffer()
    {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    ScreenBuffer(const ScreenBuffer&) = delete;
    ScreenBuffer& operator=(const ScreenBuffer&) = delete;

    HANDLE handle;
};

LocalTime sevenPastNine() { return {5, 1, 9, 7, 3}; }

TEST(WindowsConsoleWithoutEscapes, TheReportClearsTheScreenAndStandsTopLeft)
{
    OwnConsole console;
    if (!console.joined)
        GTEST_SKIP() << "no console without a window can be made here";
    ScreenBuffer screen;
    ASSERT_NE(screen.handle, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD mode = 0;
    ASSERT_NE(::GetConsoleMode(screen.handle, &mode), 0);
    // The console as Windows 7 has it, and Windows 10 before a program asks for escapes.
    mode = (mode | ENABLE_PROCESSED_OUTPUT) & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    ASSERT_NE(::SetConsoleMode(screen.handle, mode), 0);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_NE(::GetConsoleScreenBufferInfo(screen.handle, &info), 0);
    const COORD size = info.dwSize;
    ASSERT_GE(size.X, 80);
    ASSERT_GE(size.Y, 25);

    // What an earlier program left, in colours of its own, to the last cell; the cursor where it ended.
    const auto cells = static_cast<DWORD>(size.X) * static_cast<DWORD>(size.Y);
    constexpr WORD oldColours = BACKGROUND_RED | FOREGROUND_BLUE;
    constexpr WORD textColours = FOREGROUND_GREEN | FOREGROUND_INTENSITY;
    DWORD done = 0;
    ASSERT_NE(::FillConsoleOutputCharacterW(screen.handle, L'#', cells, COORD{0, 0}, &done), 0);
    ASSERT_NE(::FillConsoleOutputAttribute(screen.handle, oldColours, cells, COORD{0, 0}, &done), 0);
    ASSERT_NE(::SetConsoleTextAttribute(screen.handle, textColours), 0);
    ASSERT_NE(::SetConsoleCursorPosition(screen.handle, COORD{7, 11}), 0);

    // The run's text in the pieces the run writes: the banner, a scan's note, the report as a
    // console gets it, the echoed key ß, then every character of code page 437's upper half.
    DayTotals totals;
    totals.tosser.inMessages = 12;
    totals.tosser.outMessages = 3;
    totals.line1.inCalls = 4;
    totals.line2.inCalls = 1;
    totals.units = 12;
    std::string report;
    Output out = captureOutput(report);
    out.isTerminal = true;
    writeDayReport(out, formatDateKey(5, 1), totals, sevenPastNine);
    flushOutput(out);
    ASSERT_TRUE(report.starts_with("\033[2J\033[H")) << report;
    std::string upperHalf;
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        upperHalf += static_cast<char>(byte);
    const std::string lowerRow = upperHalf.substr(0, 64) + "\n";
    const std::string upperRow = upperHalf.substr(64) + "\n";
    for (const std::string& piece : {std::string("Kestrow 0.60\xE1\nScanne und verarbeite LOGS \n"),
                                     std::string("Konnte Squish.LOG nicht finden :-( \n....."), report,
                                     std::string("\xE1\n"), lowerRow, upperRow}) {
        int error = 0;
        ASSERT_TRUE(writeAsTheHandleTakesIt(screen.handle, piece, error)) << "error " << error;
    }

    // The report puts the cursor home right after the clear and starts with a line end, so
    // the row of that home shows, and its column cannot.
    std::vector<std::wstring> expected = {
        L"",
        L"KSTRW - Kestrow - v0.60\u00DF",
        L"",
        L"*** actual date: 05 Jan   *** actual time 09:07:03 ***",
        L"",
        L"** Squish.Log ************",
        L"* In   Msg: 12",
        L"* Out  Msg: 3",
        L"",
        L"** Xenia Line1**  ** Xenia Line2**",
        L"* In Calls: 4     * In Calls: 1",
        L"* In Reqs : 0     * In Reqs : 0",
        L"* OutCalls: 0     * OutCalls: 0",
        L"* In BBS  : 0     * In BBS  : 0",
        L"* In FAX  : 0     * In FAX  : 0",
        L"* Errors  : 0     * Errors  : 0",
        L"                  * Units   : 12",
        L"\u00DF",
        cp437ToUtf16(upperHalf.substr(0, 64)),
        cp437ToUtf16(upperHalf.substr(64)),
    };
    // Code page 437's own, whatever the conversion: Ä, ░, ─, α, ■ and the no-break space.
    EXPECT_EQ(expected[18].substr(0x0E, 1), L"\u00C4");
    EXPECT_EQ(expected[18].substr(0x30, 1), L"\u2591");
    EXPECT_EQ(expected[19].substr(0x04, 1), L"\u2500");
    EXPECT_EQ(expected[19].substr(0x20, 1), L"\u03B1");
    EXPECT_EQ(expected[19].substr(0x3E), L"\u25A0\u00A0");
    const std::size_t written = expected.size();
    expected.resize(static_cast<std::size_t>(size.Y));

    std::vector<std::wstring> shown = shownRows(screen.handle, size);
    for (std::size_t row = 0; row < shown.size(); ++row)
        EXPECT_EQ(shown[row], expected[row]) << "row " << row;

    // The old colours are gone with the old text.
    std::vector<WORD> colours(cells);
    ASSERT_NE(::ReadConsoleOutputAttribute(screen.handle, colours.data(), cells, COORD{0, 0}, &done), 0);
    ASSERT_EQ(done, cells);
    for (DWORD cell = 0; cell < cells; ++cell) {
        if (colours[cell] != textColours) {
            ADD_FAILURE() << "colours " << colours[cell] << " at row " << cell / static_cast<DWORD>(size.X)
                          << ", column " << cell % static_cast<DWORD>(size.X);
            break;
        }
    }
    ASSERT_NE(::GetConsoleScreenBufferInfo(screen.handle, &info), 0);
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, static_cast<SHORT>(written));
}

// A file gets each line feed as CR LF, as Windows' editors and the mailbox's DOS programs
// end a line, and every other byte as it stands: code page 437's, the escape sequences, a
// lone carriage return. Pieces that end and begin with a line end, an empty one, and one far
// larger than the core's buffer.
TEST(WindowsOutputToAFile, EachLineFeedBecomesCrLfAndEveryOtherByteStays)
{
    ScratchFolder folder;
    const std::filesystem::path path = folder.path / "report.txt";
    HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    std::string everyByte;
    for (int byte = 0; byte <= 0xFF; ++byte)
        everyByte += static_cast<char>(byte);
    std::string manyLines;
    for (int line = 0; line < 20'000; ++line)
        manyLines += std::string(static_cast<std::size_t>(line % 7), '.') + "\n";
    const std::vector<std::string> pieces = {
        "Kestrow 0.60\xE1\nScanne und verarbeite LOGS \n", ".....", "", "\033[2J\033[H\n", "\n\n", everyByte,
        "\rno line end", manyLines,
    };
    std::string expected;
    for (const std::string& piece : pieces) {
        int error = 0;
        EXPECT_TRUE(writeAsTheHandleTakesIt(file, piece, error)) << "error " << error;
        for (char byte : piece)
            expected += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    }
    ::CloseHandle(file);

    std::string written;
    file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0)
        written.append(chunk, got);
    ::CloseHandle(file);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the file differs from byte " << std::distance(
        expected.begin(), std::mismatch(expected.begin(), expected.end(), written.begin(), written.end()).first);
}

} // namespace
} // namespace kestrow
