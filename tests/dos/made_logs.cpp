/*
 * Builds log text in memory and writes no file. Two of the functions cycle through one table of
 * messages, date the lines today or another day, and stop once the size asked for is reached.
 * Nothing in them is random: a line's message and time follow from its number and the arguments.
 * The third fills in the date marks of a stored sample.
 */
#include "made_logs.hpp"

#include "core_support.hpp"
#include "dosbox.hpp"

#include <array>

namespace kestrow::testing {

namespace {

struct Message {
    std::string_view tag;
    std::string_view text;
};

// Every keyword of both scans, and lines that count for nothing.
constexpr std::array<Message, 10> messages{{
    {"XEN ", "Incoming call at 14400 bps"},
    {"XEN ", "File request 'NODELIST.Z42' processed"},
    {"XEN ", "Dialling 0049-6151-123456"},
    {"XEN ", "Calling application BBS.BAT"},
    {"XEN ", "FAX receive session"},
    {"XEN ", "Error during mail session"},
    {"XEN ", "   Charge:      12"},
    {"SQSH", "End.  Toss=12 (3/s), sent=3 (1/s), mem=300K"},
    {"XEN ", "Mail session with 2:246/1000 completed"},
    {"SQSH", "Tossing area FIDO.GER.42 (17 msgs)"},
}};

// The hours of the lines, so that the history does not repeat one line over and over.
std::string timeOf(std::size_t line)
{
    const auto two = [](std::size_t value) {
        return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
    };
    return two(line % 24) + ":" + two(line / 24 % 60) + ":" + two(line / 1440 % 60);
}

} // namespace

std::string otherDaysHistory(std::size_t bytes)
{
    const std::string otherDay(otherDayKey().view());
    std::string log;
    log.reserve(bytes + 100);
    for (std::size_t line = 0; log.size() < bytes; ++line) {
        const Message& message = messages[line % messages.size()];
        log += logLine(otherDay, message.tag, message.text, timeOf(line));
    }
    return log;
}

std::string todayAmongOtherDays(std::size_t bytes, std::size_t every)
{
    const std::string today(todayKey().view());
    const std::string otherDay(otherDayKey().view());
    // Indices into messages, so reordering that table changes what today's lines say.
    constexpr std::array<std::size_t, 5> todays{0, 1, 2, 6, 7};
    std::string log;
    log.reserve(bytes + 100);
    for (std::size_t line = 0; log.size() < bytes; ++line) {
        if (line % every == 0) {
            const Message& message = messages[todays[line / every % todays.size()]];
            log += logLine(today, message.tag, message.text, timeOf(line));
        } else {
            const Message& message = messages[line % messages.size()];
            log += logLine(otherDay, message.tag, message.text, timeOf(line));
        }
    }
    return log;
}

std::string sampleLog(std::string_view name)
{
    std::string log = readFile(std::filesystem::path(KESTROW_SAMPLES) / name);
    const std::string today(todayKey().view());
    const std::string otherDay(otherDayKey().view());
    // Both past marks become the same other day. The search resumes behind the inserted date, so
    // replaced text is not scanned again.
    for (const auto& [mark, date] : {std::pair<std::string_view, std::string_view>{"@TODAY@", today},
                                     {"@1_DAY_AGO@", otherDay},
                                     {"@2_DAYS_AGO@", otherDay}})
        for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + date.size()))
            log.replace(at, mark.size(), date);
    return log;
}

} // namespace kestrow::testing
