#include "run_day.hpp"

#include "date_key.hpp"
#include "day_report.hpp"
#include "mailer_scan.hpp"
#include "output.hpp"
#include "system.hpp"
#include "tosser_scan.hpp"

namespace kestrow {

namespace {

// Ends the run when standard output could not be written.
constexpr int outputFailureStatus = 2;

bool nothingHappened(const DayTotals& totals)
{
    return totals.tosser.inMessages == 0 && totals.line1.inCalls == 0 && totals.line2.inCalls == 0;
}

// What the scans found wrong with a log goes to standard error before the output's own failure,
// which may end the program at once.
int endAfterOutputFailure(Output& out)
{
    writeNotes(out);
    reportOutputFailure(out.failure);
    return outputFailureStatus;
}

// One key, its character echoed to out. Its code is the run's exit status; 0 when no key
// delivers a character or none could be read.
int waitForKey(Output& out)
{
    int key = readKey();
    if (key >= 32 && key != 127) {
        char echo = static_cast<char>(key);
        writeText(out, std::string_view(&echo, 1));
    }
    return key;
}

int runSteps()
{
    Output out = standardOutput();
    writeText(out, "Kestrow 0.60\xE1\n");
    writeText(out, "Scanne und verarbeite LOGS \n");
    flushOutput(out);

    DateKey key = buildDateKey();
    DayTotals totals;
    scanTosserLog(out, key, totals.tosser);
    flushOutput(out);
    scanMailerLog(out, key, MailerLogVariant::line1, totals.line1, totals.units);
    flushOutput(out);
    scanMailerLog(out, key, MailerLogVariant::line2, totals.line2, totals.units);
    flushOutput(out);

    if (nothingHappened(totals)) {
        writeText(out, "Entweder war heute nix los , oder es sind keine LOGS da!");
        if (!endLineOnTerminal(out))
            return endAfterOutputFailure(out);
        writeNotes(out);
        return 1;
    }
    writeDayReport(out, key, totals);
    if (!flushOutput(out))
        return endAfterOutputFailure(out);
    // Under the report and before the key: the one who picks the key, and with it what a batch
    // file does next, knows that some counts are short. The report ends its line, so the
    // sentences start on a line of their own, and the echoed key follows on the next.
    writeNotes(out);
    int keyCode = waitForKey(out);
    if (!endLineOnTerminal(out))
        return endAfterOutputFailure(out);
    return keyCode;
}

} // namespace

int runDay()
{
    beginRun();
    int status = runSteps();
    endRun();
    return status;
}

} // namespace kestrow
