#include "run_day.hpp"

#include "console.hpp"
#include "date_key.hpp"
#include "day_report.hpp"
#include "mailer_scan.hpp"
#include "tosser_scan.hpp"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace kestrow {

namespace {

std::string_view describeWriteError(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "kein Platz mehr auf dem Datentraeger";
    case EBADF:
        return "die Standardausgabe ist nicht zum Schreiben offen";
    case EFBIG:
        return "die Datei ist zu gross";
    case EIO:
        return "Ein-/Ausgabefehler";
    default:
        return "Schreibfehler";
    }
}

} // namespace

bool nothingHappened(const DayTotals& totals)
{
    return totals.tosser.inMessages == 0 && totals.line1.inCalls == 0 && totals.line2.inCalls == 0;
}

int reportOutputFailure(const Output& out)
{
    if (out.error == EPIPE) {
        // The reader has gone: end the way a filter ends on a closed pipe, without a word.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
        return outputFailureStatus;
    }
    std::string sentence = "Kestrow konnte die Ausgabe nicht schreiben: ";
    sentence += describeWriteError(out.error);
    sentence += ".\n";
    ssize_t ignored = ::write(STDERR_FILENO, sentence.data(), sentence.size());
    (void)ignored;
    return outputFailureStatus;
}

int readKeyByte(int fd, Output& out)
{
    int byte = waitForByte(fd);
    if (byte < 0)
        return 0;
    auto key = static_cast<char>(byte);
    if (byte >= 32 && byte != 127)
        writeText(out, std::string_view(&key, 1));
    return byte;
}

int waitForKey(Output& out)
{
    int key = 0;
    if (readConsoleKey(STDIN_FILENO, out, key))
        return key;
    return readKeyByte(STDIN_FILENO, out);
}

int runDay()
{
    Output out = standardOutput();
    if (::fcntl(STDOUT_FILENO, F_GETFD) < 0)
        out.error = EBADF;

    writeText(out, "Kestrow 0.60\xE1\n");
    writeText(out, "Scanne und verarbeite LOGS \n");
    flushOutput(out);

    DateKey key = buildDateKey();
    DayTotals totals;
    scanTosserLog(out, AT_FDCWD, key, totals.tosser);
    flushOutput(out);
    scanMailerLog(out, AT_FDCWD, key, MailerLogVariant::line1, totals.line1, totals.units);
    flushOutput(out);
    scanMailerLog(out, AT_FDCWD, key, MailerLogVariant::line2, totals.line2, totals.units);
    flushOutput(out);

    if (nothingHappened(totals)) {
        writeText(out, "Entweder war heute nix los , oder es sind keine LOGS da!");
        return flushOutput(out) ? 1 : reportOutputFailure(out);
    }
    writeDayReport(out, key, totals);
    if (!flushOutput(out))
        return reportOutputFailure(out);
    int keyCode = waitForKey(out);
    if (!flushOutput(out))
        return reportOutputFailure(out);
    return keyCode;
}

} // namespace kestrow
