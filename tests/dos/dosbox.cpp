/*
 * Runs a batch file under DOSBox in a child process and reads back what it left in the host folder
 * that serves as drive C. The batch lines and a generated configuration go to disk first, then the
 * emulator is spawned with a small environment of its own and polled until it ends or its time is
 * up. Exit statuses come back through files: a generated batch file turns ERRORLEVEL into a number
 * in STATUS.TXT, which is parsed after the run.
 */
#include "dosbox.hpp"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrow::testing {

namespace {

constexpr const char* dosboxPath = "/usr/bin/dosbox";

void writeText(const std::filesystem::path& path, const std::vector<std::string>& lines)
{
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines)
        file << line << "\r\n";
}

// IF ERRORLEVEL n holds for n and above: tested from the highest down.
void writeStatusBatch(const std::filesystem::path& drive)
{
    std::vector<std::string> lines;
    // Rising order would stop at 1 for any nonzero status. With status 83 the tests for 255 down
    // to 84 fail and the one for 83 jumps to S83.
    for (int status = 255; status > 0; --status)
        lines.push_back("IF ERRORLEVEL " + std::to_string(status) + " GOTO S" + std::to_string(status));
    // Reached when no test matched, so the status is 0; IF ERRORLEVEL 0 would hold for everything
    // and tell nothing.
    lines.push_back("ECHO 0>STATUS.TXT");
    lines.push_back("GOTO END");
    for (int status = 255; status > 0; --status) {
        lines.push_back(":S" + std::to_string(status));
        lines.push_back("ECHO " + std::to_string(status) + ">STATUS.TXT");
        lines.push_back("GOTO END");
    }
    lines.push_back(":END");
    writeText(drive / "STATUS.BAT", lines);
}

std::filesystem::path writeConfiguration(const std::filesystem::path& drive, const std::vector<std::string>& batchLines,
                                         const DosboxSettings& settings)
{
    writeText(drive / "RUN.BAT", batchLines);
    writeStatusBatch(drive);
    // Lies beside the drive, not in it, so DOS programs don't see it: DRIVEC gets DRIVEC.home.
    // runDosbox builds the same path to find the log.
    const std::filesystem::path home = drive.parent_path() / (drive.filename().string() + ".home");
    std::filesystem::create_directories(home);
    std::string mount = "mount c \"" + drive.string() + "\"";
    if (settings.freeMegabytes > 0)
        mount += " -freesize " + std::to_string(settings.freeMegabytes);
    std::vector<std::string> configuration = {
        "[sdl]",
        "fullscreen=false",
        "[dosbox]",
        "machine=" + settings.machine,
        "[cpu]",
        "cputype=" + settings.cpuType,
        "cycles=" + settings.cycles,
        "[mixer]",
        "nosound=true",
        "[speaker]",
        "pcspeaker=false",
        "[autoexec]",
        mount,
        "c:",
    };
    if (!settings.dosVersion.empty())
        configuration.push_back("ver set " + settings.dosVersion);
    configuration.push_back("call RUN.BAT");
    // Closes DOSBox after the batch; without it the emulator would stay at its prompt until
    // awaitDosbox kills it.
    configuration.push_back("exit");
    writeText(home / "dosbox.conf", configuration);
    return home;
}

} // namespace

std::string whyNoDosbox()
{
    if (::access(dosboxPath, X_OK) != 0)
        return "DOSBox is not installed here (Debian's package dosbox)";
    return {};
}

RunningDosbox startDosbox(const std::filesystem::path& drive, const std::vector<std::string>& batchLines,
                          const DosboxSettings& settings)
{
    const std::filesystem::path home = writeConfiguration(drive, batchLines, settings);
    const std::string configuration = (home / "dosbox.conf").string();
    const std::string log = (home / "dosbox.log").string();
    // DOSBox writes a configuration of its own under HOME: a scratch HOME keeps the user's.
    std::vector<std::string> environment = {"HOME=" + home.string(), "SDL_AUDIODRIVER=dummy"};
    if (settings.display.empty())
        environment.push_back("SDL_VIDEODRIVER=dummy");
    else
        environment.push_back("DISPLAY=" + settings.display);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry = *variable;
        if (entry.starts_with("PATH=") || entry.starts_with("LANG="))
            environment.emplace_back(entry);
    }
    // The pointers are taken once the strings are complete: a later push_back could move them and
    // leave the pointers dangling.
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment)
        environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    std::vector<std::string> arguments = {dosboxPath, "-conf", configuration};
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the opening of 1, so that standard error joins the log rather than the parent's
    // output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    RunningDosbox dosbox;
    pid_t child = -1;
    if (posix_spawn(&child, dosboxPath, &actions, nullptr, argumentPointers.data(), environmentPointers.data()) == 0)
        dosbox.processId = child;
    posix_spawn_file_actions_destroy(&actions);
    return dosbox;
}

bool awaitDosbox(RunningDosbox& dosbox, int timeoutSeconds)
{
    if (dosbox.processId < 0)
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(dosbox.processId, &status, WNOHANG);
        if (ended == dosbox.processId) {
            // The child is reaped, so its number may be reused; -1 makes a second wait return
            // false at once instead of touching another process.
            dosbox.processId = -1;
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(dosbox.processId, SIGKILL);
            ::waitpid(dosbox.processId, &status, 0);
            dosbox.processId = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool runDosbox(const std::filesystem::path& drive, const std::vector<std::string>& batchLines,
               const DosboxSettings& settings, std::string& diagnostics)
{
    RunningDosbox dosbox = startDosbox(drive, batchLines, settings);
    const bool ended = awaitDosbox(dosbox, settings.timeoutSeconds);
    if (!ended)
        diagnostics = "DOSBox did not end in time or failed:\n" +
                      readFile(drive.parent_path() / (drive.filename().string() + ".home") / "dosbox.log");
    return ended;
}

std::vector<std::string> runInFolder(std::string_view folder, std::string_view command)
{
    // STATUS.BAT writes to the current folder, hence the CD before it; the last CD lets further
    // runs be appended from the root. A command that is itself a batch file needs its own CALL, or
    // control never comes back to these lines.
    return {"CD \\" + std::string(folder), std::string(command), "CALL \\STATUS.BAT", "CD \\"};
}

int statusIn(const std::filesystem::path& folder)
{
    std::ifstream file(folder / "STATUS.TXT");
    int status = -1;
    // Text that is no number makes the extraction store 0, which would pass for success, so the
    // failure is tested.
    if (!(file >> status))
        return -1;
    return status;
}

std::string readFile(const std::filesystem::path& path)
{
    // A missing file gives an empty string, the same as an empty one.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

} // namespace kestrow::testing
