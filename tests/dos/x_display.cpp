/*
 * Starts a virtual X server for a test and drives DOSBox's window on it with xdotool. The
 * constructor spawns Xvfb and waits for its display number, which becomes the name, such as ":99",
 * that callers hand to the functions at the end. These find the window, read its title and press
 * keys, each through a fresh xdotool process that gets the display in its environment. The window
 * id from awaitDosboxWindow is what windowName and typeKey take. The destructor ends the server
 * and removes its log.
 */
#include "x_display.hpp"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrow::testing {

namespace {

constexpr const char* xvfbPath = "/usr/bin/Xvfb";
constexpr const char* xdotoolPath = "/usr/bin/xdotool";

// The descriptor on which Xvfb tells its display number, as the child sees it.
constexpr int displayNumberDescriptor = 3;

// The pointers lead into the strings themselves, so the vector must outlive the spawn and stay
// unchanged until then. The closing null is how posix_spawn finds the end of a list.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& entry : strings)
        pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Named after the test's own process, not Xvfb's, so that constructor and destructor arrive at the
// same path.
std::filesystem::path xvfbLog(int processId)
{
    return std::filesystem::temp_directory_path() / ("kestrow-xvfb-" + std::to_string(processId) + ".log");
}

std::string readAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Ends a child: asked first, killed when it does not go.
void endChild(int processId)
{
    ::kill(processId, SIGTERM);
    // 250 tries of 20 ms give the child about five seconds. With WNOHANG waitpid returns 0 while
    // it still runs.
    for (int tries = 0; tries < 250; ++tries) {
        int status = 0;
        if (::waitpid(processId, &status, WNOHANG) == processId)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(processId, SIGKILL);
    // SIGKILL cannot be caught, so this wait may block; it also reaps the child, which would
    // otherwise stay a zombie.
    int status = 0;
    ::waitpid(processId, &status, 0);
}

// Runs xdotool on the display and returns what it wrote; status is its exit status, or -1.
std::string runXdotool(const std::string& display, std::vector<std::string> arguments, int& status)
{
    // Stays -1 when the pipe or the spawn fails, or when a signal ends xdotool.
    status = -1;
    std::vector<std::string> environment = {"DISPLAY=" + display};
    for (char** variable = environ; *variable != nullptr; ++variable)
        if (std::string_view(*variable).starts_with("PATH="))
            environment.emplace_back(*variable);
    arguments.insert(arguments.begin(), xdotoolPath);
    std::vector<char*> argumentPointers = pointersTo(arguments);
    std::vector<char*> environmentPointers = pointersTo(environment);

    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy at descriptor 1 lacks close-on-exec, so it alone of the pipe survives into xdotool.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const bool started =
        posix_spawn(&child, xdotoolPath, &actions, nullptr, argumentPointers.data(), environmentPointers.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string written;
    if (started) {
        char buffer[256];
        // End of file comes only because the parent's write end is closed above. Reading before
        // waiting keeps a child with much to say from blocking on a full pipe.
        for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
            written.append(buffer, static_cast<std::size_t>(got));
        int waitStatus = 0;
        ::waitpid(child, &waitStatus, 0);
        if (WIFEXITED(waitStatus))
            status = WEXITSTATUS(waitStatus);
    }
    ::close(output[0]);
    return written;
}

} // namespace

// An empty answer means that both programs can be run.
std::string whyNoXTyping()
{
    if (::access(xvfbPath, X_OK) != 0)
        return "Xvfb is not installed here (Debian's package xvfb)";
    if (::access(xdotoolPath, X_OK) != 0)
        return "xdotool is not installed here (Debian's package xdotool)";
    return {};
}

VirtualDisplay::VirtualDisplay()
{
    int numberPipe[2];
    if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
        failure = "no pipe for Xvfb's display number";
        return;
    }
    // Above the descriptor the child gets it as, so that dup2 makes a copy without close-on-exec.
    const int writeEnd = ::fcntl(numberPipe[1], F_DUPFD_CLOEXEC, 10);
    ::close(numberPipe[1]);
    const std::filesystem::path log = xvfbLog(::getpid());
    // With -displayfd Xvfb picks a free display number itself. -noreset keeps the server from
    // resetting each time its last client leaves, as every short xdotool run may be.
    std::vector<std::string> arguments = {xvfbPath, "-displayfd", std::to_string(displayNumberDescriptor),
                                          "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"};
    std::vector<char*> argumentPointers = pointersTo(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Errors join the output in the log, which is opened just before; the order matters.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, displayNumberDescriptor);
    pid_t child = -1;
    if (posix_spawn(&child, xvfbPath, &actions, nullptr, argumentPointers.data(), environ) == 0)
        processId = child;
    // The parent's write end goes too, or the loop below would see no end of file from an Xvfb
    // that died and would run to the deadline.
    posix_spawn_file_actions_destroy(&actions);
    ::close(writeEnd);

    // Xvfb writes the number once it takes connections, and closes the pipe when it ends.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The number may arrive in pieces; only the line feed shows that it is complete.
    while (processId >= 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{.fd = numberPipe[0], .events = POLLIN, .revents = 0};
        // Waking every 100 ms lets the loop look at the deadline even when Xvfb stays silent.
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        char buffer[16];
        const ssize_t got = ::read(numberPipe[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(numberPipe[0]);
    if (number.find('\n') != std::string::npos) {
        name = ":" + number.substr(0, number.find('\n'));
        return;
    }
    failure = "Xvfb did not start: " + readAll(log);
    if (processId >= 0) {
        endChild(processId);
        // The child is reaped and its id may be used again, so the destructor must not signal it.
        processId = -1;
    }
}

VirtualDisplay::~VirtualDisplay()
{
    if (processId >= 0)
        endChild(processId);
    // The overload with an error code does not throw when there is no log to remove.
    std::error_code ignored;
    std::filesystem::remove(xvfbLog(::getpid()), ignored);
}

// Gives the first id when several windows match, "123" from "123\n456\n", and an empty string once
// the time is up.
std::string awaitDosboxWindow(const std::string& display, int timeoutSeconds)
{
    // Polled rather than `search --sync`, which waits for ever when DOSBox fails to start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = -1;
        const std::string found = runXdotool(display, {"search", "--class", "dosbox"}, status);
        if (status == 0 && !found.empty())
            return found.substr(0, found.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

std::string windowName(const std::string& display, const std::string& window)
{
    int status = -1;
    std::string title = runXdotool(display, {"getwindowname", window}, status);
    if (!title.empty() && title.back() == '\n')
        title.pop_back();
    return title;
}

void typeKey(const std::string& display, const std::string& window, const std::string& key)
{
    // xdotool fails when the key ends the last program and DOSBox closes its window before the
    // key is released: what counts is what the runs show, not xdotool's status.
    int ignored = -1;
    runXdotool(display, {"key", "--window", window, key}, ignored);
}

} // namespace kestrow::testing
