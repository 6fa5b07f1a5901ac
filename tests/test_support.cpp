#include "test_support.hpp"

#include "date_key.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrow-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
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

namespace {

void drainInto(int fd, std::string& into)
{
    std::array<char, 65536> chunk{};
    for (;;) {
        ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        into.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

} // namespace

ProgramRun runProgram(const std::filesystem::path& folder, const std::string* input, const char* outputPath)
{
    std::string inputFile = (folder / ".kestrow-test-input").string();
    if (input != nullptr) {
        std::ofstream file(inputFile, std::ios::binary);
        file.write(input->data(), static_cast<std::streamsize>(input->size()));
    }
    std::string errFile = (folder / ".kestrow-test-stderr").string();
    int outPipe[2];
    if (::pipe(outPipe) != 0)
        throw std::runtime_error("pipe failed");

    pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0)
            ::_exit(120);
        if (input != nullptr) {
            int in = ::open(inputFile.c_str(), O_RDONLY);
            ::dup2(in, STDIN_FILENO);
            ::close(in);
        } else {
            ::close(STDIN_FILENO);
        }
        if (outputPath != nullptr) {
            int out = ::open(outputPath, O_WRONLY);
            ::dup2(out, STDOUT_FILENO);
            ::close(out);
        } else {
            ::dup2(outPipe[1], STDOUT_FILENO);
        }
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(err);
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        ::execl(KESTROW_PROGRAM, "kestrow", static_cast<char*>(nullptr));
        ::_exit(121);
    }
    ::close(outPipe[1]);
    ProgramRun run;
    drainInto(outPipe[0], run.out);
    ::close(outPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    std::ifstream err(errFile, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), {});
    std::filesystem::remove(errFile);
    std::filesystem::remove(inputFile);
    return run;
}

} // namespace kestrow::testing
