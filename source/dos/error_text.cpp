#include "dos_calls.hpp"
#include "system.hpp"

namespace kestrow {

// DOS has no words of its own for its error codes: these are those of a German MS-DOS, in
// plain ASCII as every other sentence of the program.
std::string systemErrorText(int code)
{
    switch (code) {
    case 1:
        return "Ungueltige Funktion";
    case dos::fileNotFound:
        return "Datei nicht gefunden";
    case dos::pathNotFound:
        return "Pfad nicht gefunden";
    case dos::tooManyOpenFiles:
        return "Zu viele offene Dateien";
    case dos::accessDenied:
        return "Zugriff verweigert";
    case dos::invalidHandle:
        return "Ungueltige Dateikennung";
    case 15:
        return "Ungueltiges Laufwerk";
    case 19:
        return "Datentraeger schreibgeschuetzt";
    case 21:
        return "Laufwerk nicht bereit";
    case 23:
        return "Datenfehler (CRC)";
    case 25:
        return "Suchfehler";
    case 27:
        return "Sektor nicht gefunden";
    case 29:
        return "Schreibfehler";
    case 30:
        return "Lesefehler";
    case 31:
        return "Allgemeiner Fehler";
    case dos::sharingViolation:
        return "Verletzung der gemeinsamen Dateinutzung";
    case dos::lockViolation:
        return "Sperrverletzung";
    case dos::diskFull:
        return "Datentraeger voll";
    case dos::failedAfterCriticalError:
        return "Kritischer Fehler, abgebrochen";
    default:
        return "Unbekannter DOS-Fehler";
    }
}

} // namespace kestrow
