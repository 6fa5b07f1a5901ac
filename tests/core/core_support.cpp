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

DateKey todayKey() { return buildDateKey(); }

DateKey otherDayKey()
{
    DateKey today = todayKey();
    return formatDateKey(today.text[0] == '1' ? 2 : 11, today.view().ends_with("Feb") ? 3 : 2);
}

ScratchFolder::ScratchFolder()
{
    std::random_device entropy;
    std::filesystem::path base = std::filesystem::temp_directory_path();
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
