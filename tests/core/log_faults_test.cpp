/*
 * Holds the German sentence for each kind of log fault to its exact text. Each case goes through
 * logFaultSentence and then through noteLogFault, which must leave the same sentence in the
 * output's notes and nothing on standard output.
 */
#include "log_faults.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

TEST(LogFaults, EachFaultIsOneGermanSentenceNamingTheLog)
{
    // The text for error 13 comes from the system and may differ between platforms, so it is asked
    // for here and not written out in the cases.
    const std::string permissionText = systemErrorText(13);
    struct Case {
        LogFault fault;
        std::string sentence;
    };
    // A fault lists its kind, the error number, the bytes read and the size expected, in this
    // order; a case gives only as many as its sentence needs.
    const std::vector<Case> cases = {
        {{LogFaultKind::none}, ""},
        {{LogFaultKind::missing}, ""}, // the scan's own sentence on standard output says it all
        {{LogFaultKind::noPermission}, "Kestrow konnte XENIA2.LOG nicht oeffnen: keine Berechtigung.\n"},
        {{LogFaultKind::noFreeHandle},
         "Kestrow konnte XENIA2.LOG nicht oeffnen: keine freie Dateikennung (zu viele offene Dateien).\n"},
        {{LogFaultKind::folder}, "Kestrow konnte XENIA2.LOG nicht oeffnen: es ist ein Ordner.\n"},
        {{LogFaultKind::device}, "Kestrow konnte XENIA2.LOG nicht oeffnen: es ist ein Geraet.\n"},
        {{LogFaultKind::notAFile}, "Kestrow konnte XENIA2.LOG nicht oeffnen: es ist keine gewoehnliche Datei.\n"},
        {{LogFaultKind::locked}, "Kestrow konnte XENIA2.LOG nicht oeffnen: ein anderes Programm haelt es gesperrt.\n"},
        {{LogFaultKind::refused, 13},
         "Kestrow konnte XENIA2.LOG nicht oeffnen: " + permissionText + " (Fehler 13).\n"},
        {{LogFaultKind::readFailed, 13, 393216},
         "Lesefehler in XENIA2.LOG nach 393216 Bytes: " + permissionText +
             " (Fehler 13); gezaehlt ist nur, was davor stand.\n"},
        // Sizes past 4 GiB, as a 32-bit build reads them too.
        {{LogFaultKind::shrank, 0, 5000000000, 6000000000},
         "XENIA2.LOG wurde beim Lesen kuerzer: nach 5000000000 von 6000000000 Bytes war es zu Ende; gezaehlt ist, "
         "was bis dahin stand.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logFaultSentence("XENIA2.LOG", c.fault), c.sentence) << static_cast<int>(c.fault.kind);

        // A new output for each case, so that notes of the case before cannot add to the
        // comparison.
        std::string shown;
        Output out = captureOutput(shown);
        noteLogFault(out, "XENIA2.LOG", c.fault);
        flushOutput(out);
        EXPECT_EQ(out.notes, c.sentence) << static_cast<int>(c.fault.kind);
        EXPECT_EQ(shown, "") << "standard output stays as it is";
    }
}

} // namespace
} // namespace kestrow
