/*
 * Builds a throwaway drive C in a fresh temporary directory, holding both DOS programs, hands out
 * emptied folders on it for tests to write files into, and deletes the whole directory with the
 * object.
 */
#include "dos_support.hpp"

#include <cstdlib>
#include <fstream>

namespace kestrow::testing {

std::filesystem::path dosProgram() { return KESTROW_DOS_PROGRAM; }
std::filesystem::path dosProgramWithFaults() { return KESTROW_DOS_PROGRAM_WITH_FAULTS; }

std::string withCarriageReturns(std::string_view text)
{
    std::string converted;
    for (char byte : text) {
        // Expects bare LF: "a\n" gives "a\r\n", but text already converted would gain a second CR.
        if (byte == '\n')
            converted += '\r';
        converted += byte;
    }
    return converted;
}

DosDrive::DosDrive()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-dos-XXXXXX").string();
    scratch = ::mkdtemp(pattern.data());
    root = scratch / "DRIVEC";
    std::filesystem::create_directories(root);
    std::filesystem::copy_file(dosProgram(), root / "KESTROW.COM");
    std::filesystem::copy_file(dosProgramWithFaults(), root / "KESTFLT.COM");
}

DosDrive::~DosDrive()
{
    // The error_code overload reports file system errors without throwing, since an exception
    // leaving a destructor would terminate the test program.
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

std::filesystem::path DosDrive::folder(std::string_view name) const
{
    const std::filesystem::path path = root / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

void DosDrive::write(std::string_view folder, std::string_view file, std::string_view bytes) const
{
    std::ofstream out(root / folder / file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kestrow::testing
