#pragma once

// What the program asks of the operating system. source/posix, source/windows and source/dos each give
// all of it; nothing else in the program includes a system header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrow {

struct LocalTime {
    int day = 1;   // 1 to 31
    int month = 1; // 1 to 12
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local calendar date and wall-clock time, from one reading of the system clock.
LocalTime readLocalTime();

// Paces the progress dots on a terminal; only differences of it mean anything.
std::int64_t monotonicMilliseconds();

// Puts standard input and output into the state the run needs (a console's modes) and
// back again; endRun also happens when the program is ended from outside during the run.
void beginRun();
void endRun();

// Why a log was not opened, or what ended its reading before the size it had when opened.
enum class LogFaultKind {
    none,
    missing,      // no such name: the scan's own sentence says all
    noPermission,
    noFreeHandle, // the program or the system has no file handle left
    folder,
    device,
    notAFile,     // a pipe, a socket or anything else that is no regular file
    locked,       // another program holds it shut
    refused,      // any other refusal; systemError says why
    readFailed,   // systemError says why
    shrank,       // it ended before the size it had when opened
};

struct LogFault {
    LogFaultKind kind = LogFaultKind::none;
    int systemError = 0;          // the system's own code, for refused and readFailed
    std::uint64_t bytesRead = 0;  // readFailed and shrank: how far the reading came
    std::uint64_t sizeOpened = 0; // shrank: the size it had when opened
};

// A log open for reading.
struct LogHandle {
    std::intptr_t handle = -1;
    std::uint64_t bytesLeft = 0; // of the size it had when opened, so a growing log still ends
    std::uint64_t bytesRead = 0;
    LogFault fault; // why openLog refused it, or what ended readLog early
};

// Opens a log in the current folder by its name: the exact name when it exists; else, where
// the file system tells letter case apart, the first name in byte order that equals it
// ignoring ASCII case. Only a readable regular file opens (a link to one is followed),
// without ever blocking, and without keeping its writer from writing. When it does not
// open, log.fault says why.
bool openLog(std::string_view name, LogHandle& log);
// Up to `space` bytes; 0 at the end of what the log held when opened, or on a read error or
// an early end, which log.fault then records.
std::size_t readLog(LogHandle& log, char* into, std::size_t space);
void closeLog(LogHandle& log);

// What readLog does on a read error or an early end: records it, and reads no more.
inline std::size_t endLogEarly(LogHandle& log, LogFaultKind kind, int systemError)
{
    log.fault = {kind, systemError, log.bytesRead, log.bytesRead + log.bytesLeft};
    log.bytesLeft = 0;
    return 0;
}

// The system's own words for one of its error codes, as plain text on one line.
std::string systemErrorText(int code);

// Why standard output could not be written, as far as the user is told.
enum class OutputFailure { none, noSpace, notOpen, tooLarge, inputOutput, readerGone, other };

struct OutputTraits {
    OutputFailure failure = OutputFailure::none; // notOpen when standard output is not open for writing
    bool terminal = false;                       // a terminal or console, where the text shows at once
};
OutputTraits inspectStandardOutput();

// Writes code page 437 text to standard output: on a terminal or console in the encoding it
// shows, elsewhere byte for byte, but that DOS and Windows end each line with CR LF, as their
// consoles and editors take it. A screen clear ("\033[2J") followed by "\033[H" clears the
// screen and puts the cursor top left on a terminal. False, with what failed, when the text
// could not be written.
bool writeStandardOutput(std::string_view text, OutputFailure& failure);

// Ends the program the way a closed pipe ends a filter, where the system has such a way;
// returns where it has none.
void endLikeAFilter();

// Writes text to standard error as it stands (lines ending CR LF on DOS and Windows); nothing
// is said when that fails.
void writeStandardError(std::string_view text);

// One key from standard input: from a terminal or console as the PC keyboard gives it
// (a character its code page 437 code, Enter 13, Esc 27, Backspace 8, Ctrl+letter 1 to 26,
// keys without a character 0), unechoed; otherwise one byte. 0 when no key can be read.
int readKey();

} // namespace kestrow
