// Offsets past 32 bits: a log of more than 4 GiB, and a folder whose entries carry offsets of
// 64 bits. A 32-bit build without large-file support fails on both with EOVERFLOW and
// reports the log missing.
#include "log_file.hpp"
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif

namespace kestrow {
namespace {

static_assert(sizeof(off_t) == 8, "built without large-file support");
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
static_assert(sizeof(std::time_t) == 8, "built without 64-bit time, which this C library offers");
#endif

using testing::logLine;
using testing::ProgramRun;
using testing::runProgram;
using testing::ScratchFolder;

std::string today() { return std::string(testing::todayKey().view()); }

// A file system in memory where there is one: the holes of a sparse file read there as zeros
// at once, where a disk's file system first fills gigabytes of its cache with them.
std::filesystem::path sparseFilesBase()
{
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored) && ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

TEST(LargeOffsets, ALogOfMoreThanFourGigabytesIsCountedWhole)
{
    ScratchFolder folder(sparseFilesBase());
    const std::string call = "\n" + logLine(today(), "XEN ", "Incoming call at 14400 bps");
    constexpr off_t twoGigabytes = off_t{1} << 31;
    constexpr off_t fourGigabytes = off_t{1} << 32;
    const auto callSize = static_cast<off_t>(call.size());
    // Calls at the start, across the marks where offsets of 32 bits turn negative and wrap
    // around, and at the very end; zeros between them.
    const std::vector<off_t> callsAt = {0, twoGigabytes - 20, fourGigabytes - 20, fourGigabytes + 65536};
    const off_t size = callsAt.back() + callSize;

    int log = ::open((folder.path / "XENIA1.LOG").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(log, 0) << std::strerror(errno);
    if (::ftruncate(log, size) != 0) {
        const int error = errno;
        ::close(log);
        GTEST_SKIP() << "the file system of " << folder.path << " holds no file of " << size
                     << " bytes: " << std::strerror(error);
    }
    for (off_t at : callsAt)
        ASSERT_EQ(::pwrite(log, call.data(), call.size(), at), callSize) << at << ": " << std::strerror(errno);
    ::close(log);

    const std::string key = "A";
    ProgramRun ending = runProgram(folder.path, &key);
    const std::string& shown = ending.out;
    EXPECT_EQ(ending.exitStatus, 65);
    EXPECT_EQ(ending.err, "");
    const std::string beforeDots = testing::shownBanner + "Konnte Squish.LOG nicht finden :-( \n";
    ASSERT_TRUE(shown.starts_with(beforeDots)) << shown;
    EXPECT_EQ(shown.find_first_not_of('.', beforeDots.size()), beforeDots.size() + callsAt.size()) << shown;
    EXPECT_NE(shown.find("* In Calls: 4\t  * In Calls: 0\n"), std::string::npos) << shown;
}

#ifdef __linux__
// Whether an entry of the folder carries an offset (where the next entry is read from) too
// large for 32 bits, as ext4 gives its hashed folders and some network file systems give.
bool hasEntriesWithWideOffsets(const std::filesystem::path& folder)
{
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0)
        return false;
    alignas(8) std::array<char, 16384> entries{};
    bool wide = false;
    long got = 0;
    while ((got = ::syscall(SYS_getdents64, directory, entries.data(), entries.size())) > 0) {
        // Each entry: inode (8 bytes), offset (8), its own length (2), type (1), name.
        for (long at = 0; at < got;) {
            std::int64_t offset = 0;
            std::uint16_t length = 0;
            std::memcpy(&offset, entries.data() + at + 8, sizeof offset);
            std::memcpy(&length, entries.data() + at + 16, sizeof length);
            wide = wide || offset > std::numeric_limits<std::int32_t>::max();
            at += length;
        }
    }
    ::close(directory);
    return wide;
}
#endif

TEST(LargeOffsets, ALogNamedInAnotherCaseIsFoundAmongEntriesWith64BitOffsets)
{
    ScratchFolder folder;
    folder.write("Squish.Log", logLine(today(), "SQSH", "End.  Toss=7, sent=2"));
    folder.write("xenia1.log", logLine(today(), "XEN ", "Incoming call at 14400 bps"));
#ifdef __linux__
    if (!hasEntriesWithWideOffsets(folder.path))
        GTEST_SKIP() << "the file system of " << folder.path << " gives its folder entries offsets of 32 bits";
#else
    GTEST_SKIP() << "the offsets of folder entries cannot be seen here";
#endif

    int directory = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(resolveLogName(directory, "XENIA1.LOG"), "xenia1.log");
    ::close(directory);

    const std::string key = "A";
    ProgramRun ending = runProgram(folder.path, &key);
    const std::string& shown = ending.out;
    EXPECT_EQ(ending.exitStatus, 65);
    EXPECT_NE(shown.find("* In   Msg: 7\n* Out  Msg: 2\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("* In Calls: 1\t  * In Calls: 0\n"), std::string::npos) << shown;
}

} // namespace
} // namespace kestrow
