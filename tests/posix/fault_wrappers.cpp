// Faults brought about on purpose inside the program, for the tests: linked into a test build
// of the program (kestrow_with_faults) with -Wl,--wrap=read and -Wl,--wrap=write, so that the
// program's reads and writes come here first and do what KESTROW_TEST_FAULT says. A preload
// library would do the same for a dynamic program only; a link reaches the static one (armhf).
//   "read-error NAME AFTER": once AFTER bytes of the file NAME have been read, its reads fail
//                            with EIO, as on a failing disk;
//   "shrink NAME TO":        after the first read of the file NAME, the file is cut to TO bytes,
//                            as a mailer's upkeep trims its log;
//   "no-free-handle":        from the program's start no file can be opened (RLIMIT_NOFILE
//                            lowered to the three standard descriptors);
//   "one-free-handle":       from the program's start one file at a time can be open beside
//                            those open already (RLIMIT_NOFILE as `ulimit -n 4` gives it to a
//                            program with three);
//   "write-error CODE [AFTER]": once AFTER bytes (none when not given) have gone to standard
//                            output, every write to it fails with the errno CODE, as a failing
//                            disk (EIO) or a file past its size limit (EFBIG) makes it;
//   "stall NAME AT":         each read of the file NAME first waits 50 ms, as a slow disk or
//                            network does, and its read number AT (from 0) until a file "go"
//                            appears in the current folder (20 s at most), so that a test sees
//                            what the program showed before it;
//   "interrupted":           every other read of each descriptor, and every other write to
//                            standard output and to standard error, from the first, fails with
//                            EINTR before doing anything, as when a signal with a handler arrives;
//   "would-block":           every other write to standard output, from the first, fails with
//                            EAGAIN before doing anything, as a full pipe left non-blocking by
//                            whoever started the program does, however fast its reader.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Fault { none, readError, shrink, noFreeHandle, oneFreeHandle, writeError, stall, interrupted, wouldBlock };

struct Plan {
    Fault fault = Fault::none;
    std::string name;
    std::uint64_t bytes = 0;
};

Plan readPlan()
{
    Plan plan;
    const char* text = std::getenv("KESTROW_TEST_FAULT");
    if (text == nullptr)
        return plan;
    std::string_view words = text;
    auto nextWord = [&words] {
        std::size_t end = words.find(' ');
        std::string_view word = words.substr(0, end);
        words.remove_prefix(end == std::string_view::npos ? words.size() : end + 1);
        return std::string(word);
    };
    const std::string kind = nextWord();
    plan.name = nextWord();
    plan.bytes = std::strtoull(nextWord().c_str(), nullptr, 10);
    if (kind == "read-error")
        plan.fault = Fault::readError;
    else if (kind == "shrink")
        plan.fault = Fault::shrink;
    else if (kind == "no-free-handle")
        plan.fault = Fault::noFreeHandle;
    else if (kind == "one-free-handle")
        plan.fault = Fault::oneFreeHandle;
    else if (kind == "write-error")
        plan.fault = Fault::writeError;
    else if (kind == "stall")
        plan.fault = Fault::stall;
    else if (kind == "interrupted")
        plan.fault = Fault::interrupted;
    else if (kind == "would-block")
        plan.fault = Fault::wouldBlock;
    return plan;
}

const Plan& plan()
{
    static const Plan thePlan = readPlan();
    return thePlan;
}

rlimit limitBefore{};

bool limitsFiles() { return plan().fault == Fault::noFreeHandle || plan().fault == Fault::oneFreeHandle; }

// The lowest descriptor not open: an emulator running the program may hold some of its own.
rlim_t lowestFreeDescriptor()
{
    int fd = 0;
    while (::fcntl(fd, F_GETFD) >= 0)
        ++fd;
    return static_cast<rlim_t>(fd);
}

__attribute__((constructor)) void lowerFileLimit()
{
    if (!limitsFiles() || ::getrlimit(RLIMIT_NOFILE, &limitBefore) != 0)
        return;
    rlimit lowered = limitBefore;
    lowered.rlim_cur = plan().fault == Fault::noFreeHandle ? 3 : lowestFreeDescriptor() + 1;
    ::setrlimit(RLIMIT_NOFILE, &lowered);
}

// Whatever runs at the program's end (a sanitizer's leak check) may need a file again.
__attribute__((destructor)) void raiseFileLimit()
{
    if (limitsFiles())
        ::setrlimit(RLIMIT_NOFILE, &limitBefore);
}

constexpr int trackedDescriptors = 1024;

// For "interrupted" and "would-block": whether this call on fd fails, every other one from
// the first, with the error given.
bool failNow(int fd, int error)
{
    static std::array<bool, trackedDescriptors> failedLast{};
    if (fd < 0 || fd >= trackedDescriptors)
        return false;
    bool& last = failedLast[static_cast<std::size_t>(fd)];
    last = !last;
    if (last)
        errno = error;
    return last;
}

std::string fileNameOf(int fd)
{
    std::array<char, 4096> target{};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
    if (length <= 0)
        return "";
    std::string_view path(target.data(), static_cast<std::size_t>(length));
    return std::string(path.substr(path.rfind('/') + 1));
}

std::array<std::uint64_t, trackedDescriptors> bytesRead{};
std::array<bool, trackedDescriptors> shrunk{};

} // namespace

// The C library's read, as the linker names it beside the wrapper.
extern "C" ssize_t __real_read(int fd, void* into, std::size_t space);

extern "C" ssize_t __wrap_read(int fd, void* into, std::size_t space)
{
    const Plan& p = plan();
    if (p.fault == Fault::interrupted && failNow(fd, EINTR))
        return -1;
    const bool watched = (p.fault == Fault::readError || p.fault == Fault::shrink || p.fault == Fault::stall) && fd >= 0 &&
                         fd < trackedDescriptors && fileNameOf(fd) == p.name;
    if (!watched)
        return __real_read(fd, into, space);
    std::uint64_t& done = bytesRead[static_cast<std::size_t>(fd)];
    if (p.fault == Fault::stall) {
        static std::uint64_t readsDone = 0;
        ::usleep(50'000);
        for (int waited = 0; readsDone == p.bytes && waited < 2000 && ::access("go", F_OK) != 0; ++waited)
            ::usleep(10'000);
        ++readsDone;
    }
    if (p.fault == Fault::readError) {
        if (done >= p.bytes) {
            errno = EIO;
            return -1;
        }
        space = static_cast<std::size_t>(std::min<std::uint64_t>(space, p.bytes - done));
    }
    ssize_t got = __real_read(fd, into, space);
    if (got > 0)
        done += static_cast<std::uint64_t>(got);
    if (p.fault == Fault::shrink && got > 0 && !shrunk[static_cast<std::size_t>(fd)]) {
        shrunk[static_cast<std::size_t>(fd)] = true;
        // By its name: the program's descriptor is open for reading only.
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        [[maybe_unused]] const int cut = ::truncate(link.c_str(), static_cast<off_t>(p.bytes));
    }
    return got;
}

// The C library's write, as the linker names it beside the wrapper.
extern "C" ssize_t __real_write(int fd, const void* bytes, std::size_t size);

extern "C" ssize_t __wrap_write(int fd, const void* bytes, std::size_t size)
{
    const Plan& p = plan();
    if (p.fault == Fault::interrupted && (fd == STDOUT_FILENO || fd == STDERR_FILENO) && failNow(fd, EINTR))
        return -1;
    if (p.fault == Fault::wouldBlock && fd == STDOUT_FILENO && failNow(fd, EAGAIN))
        return -1;
    static std::uint64_t bytesWritten = 0;
    if (p.fault == Fault::writeError && fd == STDOUT_FILENO) {
        if (bytesWritten >= p.bytes) {
            errno = std::atoi(p.name.c_str());
            return -1;
        }
        // Up to the byte where the failure begins, as a disk that fills there.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, p.bytes - bytesWritten));
    }
    ssize_t written = __real_write(fd, bytes, size);
    if (written > 0 && fd == STDOUT_FILENO)
        bytesWritten += static_cast<std::uint64_t>(written);
    return written;
}
