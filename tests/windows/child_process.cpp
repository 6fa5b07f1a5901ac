#include "child_process.hpp"

#include <windows.h>

namespace kestrow::testing {

namespace {

constexpr DWORD longestRunMilliseconds = 20'000;
constexpr DWORD pollMilliseconds = 10;

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// Both ends closed with the test; the child's end is inherited.
Pipe makePipe(bool childReads)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    ::CreatePipe(&pipe.read, &pipe.write, &inheritable, 0);
    ::SetHandleInformation(childReads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

void closeHandle(HANDLE& handle)
{
    if (handle != nullptr)
        ::CloseHandle(handle);
    handle = nullptr;
}

// Takes what is waiting in the pipe without blocking.
void takeAvailable(HANDLE pipe, std::string& into)
{
    DWORD available = 0;
    while (pipe != nullptr && ::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) != 0 &&
           available > 0) {
        std::string chunk(available, '\0');
        DWORD got = 0;
        if (::ReadFile(pipe, chunk.data(), available, &got, nullptr) == 0)
            return;
        into.append(chunk.data(), got);
    }
}

std::string readWholeFile(const std::filesystem::path& path)
{
    std::string bytes;
    HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(file, chunk, sizeof chunk, &got, nullptr) != 0 && got > 0)
        bytes.append(chunk, got);
    ::CloseHandle(file);
    return bytes;
}

void writeAndClose(HANDLE& pipe, const std::string& bytes)
{
    DWORD written = 0;
    ::WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    closeHandle(pipe);
}

} // namespace

bool fullDeviceIsThere()
{
    HANDLE device = ::CreateFileW(fullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (device == INVALID_HANDLE_VALUE)
        return false;
    ::CloseHandle(device);
    return true;
}

ChildRun runKestrow(const std::filesystem::path& folder, const ChildLaunch& how)
{
    ChildRun run;
    Pipe input;
    const bool readerGoesAtKeyWait = how.output == OutputTo::readerGoneAtKeyWait;
    if (how.input) {
        input = makePipe(true);
        if (!readerGoesAtKeyWait)
            writeAndClose(input.write, *how.input);
    }
    Pipe output;
    if (how.output == OutputTo::pipe || how.output == OutputTo::readerGone ||
        how.output == OutputTo::readerGoneAtKeyWait)
        output = makePipe(false);
    if (how.output == OutputTo::readerGone)
        closeHandle(output.read);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::filesystem::path report = folder / "report.txt";
    if (how.output == OutputTo::file || how.output == OutputTo::readOnlyFile)
        output.write = ::CreateFileW(report.wstring().c_str(),
                                     how.output == OutputTo::file ? GENERIC_WRITE : GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    if (how.output == OutputTo::fullDevice)
        output.write = ::CreateFileW(fullDevice, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    Pipe errors = makePipe(false);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.read;
    startup.hStdOutput = output.write;
    startup.hStdError = errors.write;
    std::wstring program = std::filesystem::path(KESTROW_PROGRAM).wstring();
    std::wstring commandLine = L"kestrow.exe";
    std::wstring currentFolder = folder.wstring();
    PROCESS_INFORMATION process{};
    // No console: the handles given are all the program has.
    BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                    nullptr, currentFolder.c_str(), &startup, &process);
    closeHandle(input.read);
    closeHandle(output.write);
    closeHandle(errors.write);
    if (started == 0) {
        run.err = "CreateProcessW failed: " + std::to_string(::GetLastError());
        run.exitStatus = ~0ul;
        closeHandle(output.read);
        closeHandle(errors.read);
        return run;
    }
    closeHandle(process.hThread);

    // GetTickCount, as Windows XP has no GetTickCount64: the unsigned difference stays right
    // where the count wraps.
    const DWORD runStart = ::GetTickCount();
    while (::WaitForSingleObject(process.hProcess, pollMilliseconds) == WAIT_TIMEOUT) {
        takeAvailable(output.read, run.out);
        takeAvailable(errors.read, run.err);
        if (readerGoesAtKeyWait && input.write != nullptr && run.out.find("* Units   : ") != std::string::npos &&
            run.out.ends_with("\n")) {
            closeHandle(output.read);
            writeAndClose(input.write, how.input.value_or(""));
        }
        if (::GetTickCount() - runStart > longestRunMilliseconds) {
            ::TerminateProcess(process.hProcess, 255);
            ::WaitForSingleObject(process.hProcess, INFINITE);
            run.timedOut = true;
        }
    }
    takeAvailable(output.read, run.out);
    takeAvailable(errors.read, run.err);
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    run.exitStatus = status;
    closeHandle(process.hProcess);
    closeHandle(output.read);
    closeHandle(errors.read);
    closeHandle(input.write);
    if (how.output == OutputTo::file)
        run.out = readWholeFile(report);
    return run;
}

} // namespace kestrow::testing
