#include "core_support.hpp"

#include "date_key.hpp"

#include <fstream>
#include <random>

namespace kestrow::testing {

std::string logLine(std::string_view date, std::string_view tag, std::string_view message,
                    std::string_view time, std::string_view lineEnd)
{
    std::string line = "+ ";
    line += date;
    line += ' ';
    line += time;
    line += ' ';
    line += tag;
    line += ' ';
    line += message;
    line += lineEnd;
    return line;
}

std::string utf8Of(char32_t character)
{
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (character < 0x80)
        return std::string(1, byte(character));
    if (character < 0x800)
        return {byte(0xC0 | (character >> 6)), byte(0x80 | (character & 0x3F))};
    if (character < 0x10000)
        return {byte(0xE0 | (character >> 12)), byte(0x80 | ((character >> 6) & 0x3F)),
                byte(0x80 | (character & 0x3F))};
    return {byte(0xF0 | (character >> 18)), byte(0x80 | ((character >> 12) & 0x3F)),
            byte(0x80 | ((character >> 6) & 0x3F)), byte(0x80 | (character & 0x3F))};
}

DateKey todayKey() { return buildDateKey(); }

DateKey otherDayKey()
{
    DateKey today = todayKey();
    return formatDateKey(today.text[0] == '1' ? 2 : 11, today.view().ends_with("Feb") ? 3 : 2);
}

void writeLineTwoDay(const ScratchFolder& folder)
{
    std::string today(todayKey().view());
    std::string otherDay(otherDayKey().view());
    folder.write("SQUISH.LOG", logLine(otherDay, "SQSH", "End.  Toss=12, sent=3"));
    folder.write("XENIA1.LOG", "");
    folder.write("XENIA2.LOG", logLine(today, "XEN ", "Incoming call at 14400 bps") +
                                   logLine(today, "XEN ", "   Charge:      12") +
                                   logLine(otherDay, "XEN ", "Incoming call at 2400 bps"));
}

std::string lineTwoDayUpToTime()
{
    return shownBanner + "\033[2J\nKSTRW - Kestrow - v0.60\xE1\n\n*** actual date: " + std::string(todayKey().view()) +
           "   *** actual time ";
}

const std::string lineTwoDayAfterTime = " ***\n\n** Squish.Log ************\n* In   Msg: 0\n* Out  Msg: 0\n\n"
                                        "** Xenia Line1**  ** Xenia Line2** \n"
                                        "* In Calls: 0\t  * In Calls: 1\n"
                                        "* In Reqs : 0\t  * In Reqs : 0\n"
                                        "* OutCalls: 0\t  * OutCalls: 0\n"
                                        "* In BBS  : 0\t  * In BBS  : 0\n"
                                        "* In FAX  : 0\t  * In FAX  : 0\n"
                                        "* Errors  : 0\t  * Errors  : 0\n"
                                        "            \t  * Units   : 12\n"
                                        "A";

ScratchFolder::ScratchFolder(const std::filesystem::path& base)
{
    std::random_device entropy;
    // create_directory tells whether the folder is new, so two tests never share one.
    do {
        path = base / ("kestrow-test-" + std::to_string(entropy()) + std::to_string(entropy()));
    } while (!std::filesystem::create_directory(path));
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

void ScratchFolder::write(const std::string& name, std::string_view bytes) const
{
    std::ofstream file(path / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

InFolder::InFolder(const std::filesystem::path& folder) : previous(std::filesystem::current_path())
{
    std::filesystem::current_path(folder);
}

InFolder::~InFolder()
{
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
}

} // namespace kestrow::testing
