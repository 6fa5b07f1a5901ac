// What DOSBox's screen shows after KESTROW.COM has written a day's report to the console:
// SCRDUMP.COM (screen_dump.cpp), run by the batch file right after the program, keeps the text
// screen and the cursor's place in SCREEN.TXT. The key comes from a file, so nobody types.
#include "core_support.hpp"
#include "dos_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace kestrow {
namespace {

using testing::DosDrive;
using testing::logLine;

constexpr std::size_t screenRows = 25;
constexpr std::size_t screenColumns = 80;

struct Screen {
    int rows = 0;
    int columns = 0;
    int cursorRow = -1;
    int cursorColumn = -1;
    std::vector<std::string> lines;
};

// SCREEN.TXT: "screen ROWS COLUMNS cursor ROW COLUMN", then each row's characters and CR LF.
Screen screenIn(const std::filesystem::path& folder)
{
    Screen screen;
    std::ifstream file(folder / "SCREEN.TXT", std::ios::binary);
    std::string header;
    if (!std::getline(file, header))
        return screen;
    std::istringstream fields(header);
    std::string screenWord, cursorWord;
    fields >> screenWord >> screen.rows >> screen.columns >> cursorWord >> screen.cursorRow >> screen.cursorColumn;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        screen.lines.push_back(line);
    }
    return screen;
}

// Text as the console shows it from the top left: each line a row, each tab up to the next
// column that is a multiple of 8, each row as wide as the screen.
std::vector<std::string> rowsOf(std::string_view text)
{
    std::vector<std::string> rows(1);
    for (char byte : text) {
        if (byte == '\n') {
            rows.emplace_back();
        } else if (byte == '\t') {
            do
                rows.back() += ' ';
            while (rows.back().size() % 8 != 0);
        } else {
            rows.back() += byte;
        }
    }
    rows.resize(screenRows);
    for (std::string& row : rows)
        row.resize(screenColumns, ' ');
    return rows;
}

// What the report of the line-2 day leaves on the screen, the time as HH:MM:SS: what the
// program writes after clearing it, the key A echoed and its line ended.
std::string reportShown()
{
    const std::string upToTime = testing::lineTwoDayUpToTime();
    const std::string clear = "\033[2J";
    return upToTime.substr(upToTime.find(clear) + clear.size()) + "HH:MM:SS" + testing::lineTwoDayAfterTime + "\n";
}

std::string withTimeMasked(const std::string& row)
{
    static const std::regex time("(\\*\\*\\* actual time )[0-9][0-9]:[0-9][0-9]:[0-9][0-9]");
    return std::regex_replace(row, time, "$1HH:MM:SS", std::regex_constants::format_first_only);
}

// The line-2 day's log of line 2: one incoming call and 12 charge units today.
std::string lineTwoDayLog(const std::string& today, const std::string& otherDay)
{
    return logLine(today, "XEN ", "Incoming call at 14400 bps") + logLine(today, "XEN ", "   Charge:      12") +
           logLine(otherDay, "XEN ", "Incoming call at 2400 bps");
}

struct ScreenCase {
    std::string folder; // 8.3, in capitals
    std::string what;
    std::string program;
    std::string faults{}; // FAULTS.TXT for KESTFLT.COM
};

std::vector<ScreenCase> screenCases()
{
    return {
        {"BIOS", "no ANSI.SYS: the program clears the screen through the BIOS", "\\KESTROW.COM"},
        {"ANSI", "ANSI.SYS said to be loaded: the program writes ESC[2J ESC[H and DOSBox's console acts on them",
         "\\KESTFLT.COM", "ansi\r\n"},
        // "#" names no fault: the test build runs only to keep what the console was given.
        {"BIOSFLT", "no ANSI.SYS, the test build", "\\KESTFLT.COM", "# no fault\r\n"},
    };
}

// The video BIOS of a VGA, and of a CGA, which does not tell its number of rows.
struct VideoCard {
    std::string name;
    std::string machine; // DOSBox's [dosbox] machine
};

void PrintTo(const VideoCard& card, std::ostream* out) { *out << card.name; }

class DosScreen : public ::testing::TestWithParam<VideoCard> {};

TEST_P(DosScreen, TheReportStandsAloneAtTheTopOfTheClearedScreen)
{
    KESTROW_NEEDS_DOSBOX();
    DosDrive drive;
    std::filesystem::copy_file(KESTROW_DOS_SCREEN_DUMP, drive.root / "SCRDUMP.COM");
    // The screen full before the program runs, the last row and the last column too, and the
    // cursor top left (DOSBox's console acts on ESC[H), so that the program's first lines scroll
    // none of it away: what the clearing leaves shows. The last cell stays empty, as writing it
    // would scroll the screen.
    drive.write("", "FILL.TXT", std::string(screenRows * screenColumns - 1, '#') + "\033[H");
    const std::string today(testing::todayKey().view());
    const std::string otherDay(testing::otherDayKey().view());
    const std::vector<ScreenCase> cases = screenCases();
    // Echo off: the shell would show each line of the batch file on the screen.
    std::vector<std::string> batch = {"@ECHO OFF"};
    for (const ScreenCase& run : cases) {
        drive.folder(run.folder);
        drive.write(run.folder, "SQUISH.LOG", logLine(otherDay, "SQSH", "End.  Toss=12, sent=3"));
        drive.write(run.folder, "XENIA1.LOG", "");
        drive.write(run.folder, "XENIA2.LOG", lineTwoDayLog(today, otherDay));
        drive.write(run.folder, "KEY.TXT", "A");
        if (!run.faults.empty())
            drive.write(run.folder, "FAULTS.TXT", run.faults);
        batch.insert(batch.end(), {"CLS", "TYPE \\FILL.TXT", "CD \\" + run.folder, run.program + " < KEY.TXT",
                                   "\\SCRDUMP.COM", "CD \\"});
    }
    testing::DosboxSettings settings;
    settings.machine = GetParam().machine;
    settings.timeoutSeconds = 60;
    std::string diagnostics;
    ASSERT_TRUE(testing::runDosbox(drive.root, batch, settings, diagnostics)) << diagnostics;

    const std::string shown = reportShown();
    const std::vector<std::string> expected = rowsOf(shown);
    const auto lineEnds = static_cast<int>(std::count(shown.begin(), shown.end(), '\n'));
    for (const ScreenCase& run : cases) {
        SCOPED_TRACE(run.folder + ": " + run.what);
        const Screen screen = screenIn(drive.root / run.folder);
        ASSERT_EQ(screen.rows, static_cast<int>(screenRows)) << "no screen kept, or not 80x25";
        ASSERT_EQ(screen.columns, static_cast<int>(screenColumns));
        ASSERT_EQ(screen.lines.size(), screenRows);
        for (std::size_t row = 0; row < screenRows; ++row) {
            const std::string& line = screen.lines[row];
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_EQ(line.find('\033'), std::string::npos) << "an escape character shown";
            EXPECT_EQ(line.find("[2J"), std::string::npos);
            EXPECT_EQ(line.find("Kestrow 0.60"), std::string::npos) << "the banner not cleared";
            EXPECT_EQ(line.find("Scanne und verarbeite"), std::string::npos) << "the scan message not cleared";
            EXPECT_EQ(line.find('#'), std::string::npos) << "the screen before the run not cleared";
            // Row by row from column 0, the rows under the report blank. (DOSBox's console puts
            // a CR before a bare line feed itself, so a missing CR would not show here.)
            EXPECT_EQ(withTimeMasked(line), expected[row]);
        }
        EXPECT_EQ(screen.cursorRow, lineEnds);
        EXPECT_EQ(screen.cursorColumn, 0);
        // What the console was given, as the test build keeps it: DOSBox's console shows ESC[2J
        // whether the program cleared through the BIOS or not, and returns the carriage itself.
        if (run.program == "\\KESTFLT.COM") {
            const std::string given = testing::readFile(drive.root / run.folder / "STDOUT.TXT");
            const bool ansi = run.faults.starts_with("ansi");
            EXPECT_EQ(given.find("\033[2J\033[H\r\nKSTRW") != std::string::npos, ansi) << given;
            EXPECT_EQ(given.find('\033') != std::string::npos, ansi) << given;
            for (std::size_t at = given.find('\n'); at != std::string::npos; at = given.find('\n', at + 1))
                EXPECT_TRUE(at > 0 && given[at - 1] == '\r') << "a line feed without its carriage return at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, DosScreen,
                         ::testing::Values(VideoCard{"Vga", "svga_s3"}, VideoCard{"Cga", "cga"}),
                         [](const ::testing::TestParamInfo<VideoCard>& card) { return card.param.name; });

} // namespace
} // namespace kestrow
