// KESTROW.COM against the reference count (tests/reference's countPlainly) on hundreds of
// folders of made-up logs, all in one start of DOSBox: lines close to every rule of the columns
// (today's date and others a character away, both tags and others, every keyword and the
// prefix a character short, charge lines of every length), CR LF and LF, stray carriage
// returns, Ctrl-Z, lines past 254 characters, and logs over 4 KiB, so that the lines cross the
// edges of the program's blocks. The seed is fixed: a failure names it and the folder.
#include "core_support.hpp"
#include "dos_support.hpp"
#include "expected_run.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace kestrow {
namespace {

constexpr std::uint32_t seed = 20'270'105;
constexpr int folderCount = 300;

struct LogMaker {
    std::mt19937 random{seed};
    std::string today{testing::todayKey().view()};
    std::string otherDay{testing::otherDayKey().view()};

    std::size_t below(std::size_t bound) { return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random); }
    bool percent(std::size_t chance) { return below(100) < chance; }
    template<typename List>
    const auto& pick(const List& list) { return list[below(list.size())]; }

    std::string date()
    {
        const std::size_t roll = below(100);
        if (roll < 55)
            return today;
        if (roll < 85)
            return otherDay;
        // A character away from today's date.
        std::string near = today;
        constexpr std::string_view characters = "0123456789 JFMASONDjanfebrpyulgctvoc";
        const std::size_t at = below(near.size());
        char replacement = near[at];
        while (replacement == near[at])
            replacement = characters[below(characters.size())];
        near[at] = replacement;
        return near;
    }

    std::string tag()
    {
        static constexpr std::array<std::string_view, 8> nearTags{"XEN_", "xen ", "XENI", "SQS ",
                                                                  "sqsh", "SQSh", " XEN", "XE N"};
        const std::size_t roll = below(100);
        if (roll < 45)
            return "XEN ";
        if (roll < 80)
            return "SQSH";
        return std::string(pick(nearTags));
    }

    std::string number()
    {
        static constexpr std::array<std::string_view, 8> odd{"4000000000", "99999999999", "-3", "+5",
                                                             " 42", "\t9", "", "0x10"};
        return percent(20) ? std::string(pick(odd)) : std::to_string(below(500));
    }

    std::string charge()
    {
        static constexpr std::array<std::string_view, 5> heads{"   Charge:", "   Charge", "  Charge:", "   charge:",
                                                               "   Charges:"};
        std::string message(percent(80) ? heads[0] : pick(heads));
        message.append(below(9), ' ');
        static constexpr std::array<std::string_view, 6> oddUnits{"-1", "+9", "1a", " 7", "007", "x"};
        message += percent(15) ? std::string(pick(oddUnits)) : std::to_string(below(1000)).substr(0, below(4));
        return message;
    }

    std::string message()
    {
        static constexpr std::array<std::string_view, 30> messages{
            "Incoming call at 2400 bps", "File request 'NODELIST.Z42' processed", "Dialling 0049-6151-123456",
            "Calling application BBS.BAT", "FAX receive session", "Error during mail session",
            "Incoming cal", "File reques", "Dialling", "Calling ap", "FAX receive sessio", "Erro",
            "Incoming ca", "File reque", "Diallin", "Calling a", "FAX receive sessi", "Err",
            "incoming call", "error", "ERROR", "Dialing 0123", "Fax receive session",
            "Begin, Squish v1.11", "End", "En", "end Toss=5", "CONNECT 2400/ARQ/V42BIS", "", "Hangup"};
        const std::size_t roll = below(100);
        if (roll < 15)
            return charge();
        if (roll < 30) {
            static constexpr std::array<std::string_view, 6> ends{"End.  Toss=", "End Toss=", "EndToss=",
                                                                  "End.  sent=", "End, Toss=", "End.  Toss="};
            std::string message(pick(ends));
            message += number();
            message += percent(50) ? " (3/s), sent=" : percent(50) ? ", sent=" : " Toss=";
            message += number();
            if (percent(20))
                message += " sent=" + number();
            return message;
        }
        return std::string(pick(messages));
    }

    std::string lineEnd()
    {
        const std::size_t roll = below(100);
        if (roll < 62)
            return "\r\n";
        if (roll < 88)
            return "\n";
        if (roll < 92)
            return "\r"; // alone: the line runs on
        if (roll < 95)
            return "";
        return "\r\r\n";
    }

    std::string line()
    {
        std::string line;
        line += pick(std::string_view("+ :#!~"));
        line += ' ';
        line += date();
        line += ' ';
        for (int field = 0; field < 3; ++field) {
            line += std::to_string(below(6));
            line += std::to_string(below(10));
            line += field < 2 ? ":" : "";
        }
        line += ' ';
        line += tag();
        line += percent(95) ? ' ' : static_cast<char>('!' + below(90));
        line += message();
        if (percent(6)) {
            // Past a piece of 254 characters: letters, and now and then a whole line just at the
            // next piece's start.
            const std::size_t length = percent(50) ? 254 : 255 + below(500);
            while (line.size() < length)
                line += percent(10) ? ' ' : static_cast<char>('a' + below(26));
            if (percent(50))
                line += this->line();
        }
        if (percent(4))
            line.insert(below(line.size() + 1), 1, '\r');
        if (percent(1))
            line.insert(below(line.size() + 1), 1, static_cast<char>(27 + below(200)));
        return line + lineEnd();
    }

    std::optional<std::string> log()
    {
        if (percent(3))
            return std::nullopt;
        const std::size_t lines = percent(25) ? below(40) : 40 + below(460);
        std::string log;
        for (std::size_t n = 0; n < lines; ++n)
            log += line();
        if (percent(8))
            log.insert(below(log.size() + 1), 1, '\x1A');
        return log;
    }
};

std::string folderName(int number) { return "R" + std::to_string(number); }

// Where two texts first differ, with a little of each from there.
std::string firstDifference(const std::string& expected, const std::string& shown)
{
    std::size_t at = 0;
    while (at < expected.size() && at < shown.size() && expected[at] == shown[at])
        ++at;
    const std::size_t from = at < 40 ? 0 : at - 40;
    return "they differ at byte " + std::to_string(at) + ":\n  expected ..." +
           ::testing::PrintToString(expected.substr(from, 120)) + "\n  shown    ..." +
           ::testing::PrintToString(shown.substr(from, 120));
}

TEST(DosDifferential, EachFolderShowsWhatThePlainCountGives)
{
    KESTROW_NEEDS_DOSBOX();
    testing::DosDrive drive;
    LogMaker maker;
    std::vector<testing::ExpectedRun> expected;
    std::vector<std::string> batch;
    std::size_t bytes = 0;
    for (int number = 0; number < folderCount; ++number) {
        const std::string folder = folderName(number);
        drive.folder(folder);
        testing::DayLogs logs{maker.log(), maker.log(), maker.log()};
        for (const auto& [name, log] : {std::pair{"SQUISH.LOG", &logs.squish}, std::pair{"XENIA1.LOG", &logs.xenia1},
                                        std::pair{"XENIA2.LOG", &logs.xenia2}})
            if (*log) {
                drive.write(folder, name, **log);
                bytes += (*log)->size();
            }
        drive.write(folder, "KEY.TXT", "A");
        expected.push_back(testing::expectedRun(logs, 'A'));
        for (std::string& line : testing::runInFolder(folder, "\\KESTROW.COM < KEY.TXT > OUT.TXT"))
            batch.push_back(std::move(line));
    }
    RecordProperty("bytes", std::to_string(bytes));
    std::string diagnostics;
    testing::DosboxSettings settings;
    settings.timeoutSeconds = 150;
    ASSERT_TRUE(testing::runDosbox(drive.root, batch, settings, diagnostics)) << diagnostics;
    int failed = 0;
    for (int number = 0; number < folderCount && failed < 3; ++number) {
        const std::filesystem::path folder = drive.root / folderName(number);
        const std::string shown = testing::withTimeMasked(testing::readFile(folder / "OUT.TXT"));
        const int status = testing::statusIn(folder);
        const testing::ExpectedRun& want = expected[static_cast<std::size_t>(number)];
        if (shown == want.out && status == want.status)
            continue;
        ++failed;
        ADD_FAILURE() << "folder " << folderName(number) << " of seed " << seed
                      << " (logs made in turn from it): status " << status << ", expected " << want.status << "; "
                      << (shown == want.out ? "standard output as expected" : firstDifference(want.out, shown));
    }
}

} // namespace
} // namespace kestrow
