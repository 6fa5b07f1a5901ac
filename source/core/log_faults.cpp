/*
 * Turns a log fault into one German sentence ended by a line feed and appends it to the run's
 * notes. The fault's kind picks the form: nothing, a read that broke off with its byte counts, or
 * a refusal to open with its reason.
 */
#include "log_faults.hpp"

namespace kestrow {

namespace {

std::string_view whyNotOpened(LogFaultKind kind)
{
    switch (kind) {
    case LogFaultKind::noPermission:
        return "keine Berechtigung";
    case LogFaultKind::noFreeHandle:
        return "keine freie Dateikennung (zu viele offene Dateien)";
    case LogFaultKind::folder:
        return "es ist ein Ordner";
    case LogFaultKind::device:
        return "es ist ein Geraet";
    case LogFaultKind::notAFile:
        return "es ist keine gewoehnliche Datei";
    case LogFaultKind::locked:
        return "ein anderes Programm haelt es gesperrt";
    // A kind without a case here gives no reason, and its sentence ends in "oeffnen: .".
    default:
        return "";
    }
}

// Puts the number after the system's text, so code 5 ends in "(Fehler 5)".
void appendSystemReason(std::string& sentence, int code)
{
    sentence += systemErrorText(code);
    sentence += " (Fehler ";
    sentence += std::to_string(code);
    sentence += ")";
}

} // namespace

std::string logFaultSentence(std::string_view logName, const LogFault& fault)
{
    std::string sentence;
    switch (fault.kind) {
    case LogFaultKind::none:
    case LogFaultKind::missing:
        // Still empty, so noteLogFault leaves the notes as they were.
        return sentence;
    case LogFaultKind::readFailed:
        sentence = "Lesefehler in ";
        sentence += logName;
        sentence += " nach ";
        sentence += std::to_string(fault.bytesRead);
        sentence += " Bytes: ";
        appendSystemReason(sentence, fault.systemError);
        sentence += "; gezaehlt ist nur, was davor stand.\n";
        return sentence;
    case LogFaultKind::shrank:
        sentence += logName;
        sentence += " wurde beim Lesen kuerzer: nach ";
        sentence += std::to_string(fault.bytesRead);
        sentence += " von ";
        sentence += std::to_string(fault.sizeOpened);
        sentence += " Bytes war es zu Ende; gezaehlt ist, was bis dahin stand.\n";
        return sentence;
    // Every kind not named above is told as a refusal to open, kinds added later included.
    default:
        sentence = "Kestrow konnte ";
        sentence += logName;
        sentence += " nicht oeffnen: ";
        // Only this kind is explained by the system's code; the others have fixed wording.
        if (fault.kind == LogFaultKind::refused)
            appendSystemReason(sentence, fault.systemError);
        else
            sentence += whyNotOpened(fault.kind);
        sentence += ".\n";
        return sentence;
    }
}

void noteLogFault(Output& out, std::string_view logName, const LogFault& fault)
{
    out.notes += logFaultSentence(logName, fault);
}

} // namespace kestrow
