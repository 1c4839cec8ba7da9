/*
 * Keeps one error code for the whole process and turns codes, errno values and signal numbers into
 * German CP437 text. One table serves both directions: ErrorText searches it by code, while
 * SystemErrorText and CodeFromErrno search it by errno. A failed system call usually travels from
 * errno through CodeFromErrno into SetErrorCode, and that way narrows it: the code alone no longer
 * tells which of several errno values it came from. Code that wants the finer text must keep errno
 * and ask SystemErrorText.
 */
#include "services/errors.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "services/cp437.h"

namespace services {

namespace {

// A plain variable without a lock, shared by all threads of the process; 0 means no error.
int g_errorCode = 0;

// One table for every failure a message names: the system's error numbers
// (errno) with the code of the file services each maps onto and its German
// text, and the codes that no system error gives (err 0).  The first row of
// a code gives that code's text; an error number the table lacks maps onto
// kUndefinedError.  Texts are UTF-8 here and CP437 where they are used.
struct ErrorRow {
  // 0 marks a row that can be reached by its code only; RowForErrno never returns it.
  int err;
  int code;
  const char* text;
};

// The order within a code matters. EFBIG maps onto kDiskFull, but ErrorText(kDiskFull) gives
// "Datenträger voll", because the ENOSPC row stands before it. A new errno row therefore goes
// behind the row whose text is to stand for the code.
constexpr ErrorRow kErrors[] = {
    {ENOMEM, kOutOfMemory, "Nicht genug Arbeitsspeicher"},
    {0, kOutOfStringSpace, "Kein Platz mehr für Texte"},
    {0, kDeviceFault, "Gerätefehler"},
    {0, kOutOfPaper, "Kein Papier im Drucker"},
    {EBADF, kBadFileNumber, "Ungültige Dateinummer"},
    {ENOENT, kFileNotFound, "Datei nicht gefunden"},
    {EIO, kDeviceIoError, "Ein-/Ausgabefehler des Geräts"},
    {0, kFileAlreadyExists, "Datei gibt es schon"},
    {ENOSPC, kDiskFull, "Datenträger voll"},
    {EDQUOT, kDiskFull, "Speicherkontingent (Quota) erschöpft"},
    {EFBIG, kDiskFull, "Datei zu groß"},
    {0, kInputPastEnd, "Lesen über das Dateiende hinaus"},
    {0, kBadRecordNumber, "Ungültige Satznummer"},
    {0, kBadFileName, "Ungültiger Dateiname"},
    {ENAMETOOLONG, kBadFileName, "Dateiname zu lang"},
    {0, 67, "Verzeichnis voll"},
    {ENODEV, 68, "Gerät nicht verfügbar"},
    {ENXIO, 68, "Gerät oder Adresse nicht vorhanden"},
    {EROFS, 70, "Nur lesbares Dateisystem (schreibgeschützt)"},
    {0, 71, "Laufwerk nicht bereit"},
    {0, 72, "Fehler des Datenträgers"},
    {0, 73, "Netzwerk nicht eingerichtet"},
    {EXDEV, 74, "Umbenennen über Dateisystemgrenzen hinweg"},
    {0, kAccessDenied, "Zugriff verweigert"},
    {EACCES, kAccessDenied, "Keine Berechtigung"},
    {EPERM, kAccessDenied, "Vorgang nicht erlaubt"},
    {EISDIR, kAccessDenied, "Ist ein Verzeichnis"},
    {0, kPathNotFound, "Pfad nicht gefunden"},
    {ENOTDIR, kPathNotFound, "Ist kein Verzeichnis"},
    {0, 77, "Ungültiges Laufwerk"},
    {EMFILE, kTooManyHandles, "Zu viele offene Dateien"},
    {ENFILE, kTooManyHandles, "Zu viele offene Dateien im System"},
    {0, 79, "Beschädigte Dateizuordnungstabelle"},
    {0, 80, "Ungültige Zeitangabe"},
    {0, 81, "Ungültige Datumsangabe"},
    {0, kInvalidParameter, "Ungültiger Parameter"},
    {0, kBufferTooSmall, "Puffer zu klein"},
    {0, 84, "Aktuelles Verzeichnis umbenannt"},
    {0, kLockingConflict, "Datei ist gesperrt"},
    {EAGAIN, kLockingConflict, "Datei ist gesperrt oder vorübergehend nicht verfügbar"},
    {0, kSharingConflict, "Datei wird von einem anderen Programm benutzt"},
    {EBUSY, kSharingConflict, "Gerät oder Datei belegt"},
    {ETXTBSY, kSharingConflict, "Programmdatei wird gerade ausgeführt"},
    {0, 87, "Nur-Lesen-Konflikt"},
    {0, kInsufficientElements, "Zu wenige Elemente"},
    {0, kUndefinedError, "Unbekannter Fehler"},
    // System errors of the network, the printer command and the programs
    // started; for the file services they are undefined errors.
    {ELOOP, kUndefinedError, "Symbolischer Verweis statt einer Datei"},
    {EEXIST, kUndefinedError, "Datei gibt es schon"},
    {EINVAL, kUndefinedError, "Ungültiges Argument"},
    {EINTR, kUndefinedError, "Unterbrochen"},
    {EPIPE, kUndefinedError, "Empfänger nimmt nichts mehr an (Leitung unterbrochen)"},
    {ENOEXEC, kUndefinedError, "Keine ausführbare Programmdatei"},
    {E2BIG, kUndefinedError, "Argumentliste zu lang"},
    {ENOTEMPTY, kUndefinedError, "Verzeichnis nicht leer"},
    {EADDRINUSE, kUndefinedError, "Adresse wird schon verwendet"},
    {EADDRNOTAVAIL, kUndefinedError, "Adresse auf diesem Rechner nicht verfügbar"},
    {EAFNOSUPPORT, kUndefinedError, "Adressfamilie nicht unterstützt"},
    {ECONNREFUSED, kUndefinedError, "Verbindung abgewiesen"},
    {ECONNRESET, kUndefinedError, "Verbindung von der Gegenseite zurückgesetzt"},
    {ECONNABORTED, kUndefinedError, "Verbindung abgebrochen"},
    {ETIMEDOUT, kUndefinedError, "Zeitüberschreitung"},
    {EHOSTUNREACH, kUndefinedError, "Rechner nicht erreichbar"},
    {ENETUNREACH, kUndefinedError, "Netz nicht erreichbar"},
    {ENOTCONN, kUndefinedError, "Nicht verbunden"},
    {ENOTSOCK, kUndefinedError, "Kein Socket"},
    {EPROTO, kUndefinedError, "Protokollfehler"},
    {ECHILD, kUndefinedError, "Kein Kindprozess"},
    {ESRCH, kUndefinedError, "Kein solcher Prozess"},
    {ENOSYS, kUndefinedError, "Funktion nicht unterstützt"},
    {EOPNOTSUPP, kUndefinedError, "Vorgang nicht unterstützt"},
    {ESPIPE, kUndefinedError, "Unzulässiges Positionieren"},
    {EMLINK, kUndefinedError, "Zu viele Verweise"},
    {EDEADLK, kUndefinedError, "Verklemmung bei der Sperre vermieden"},
    {ENOLCK, kUndefinedError, "Keine Sperren mehr verfügbar"},
    {ESTALE, kUndefinedError, "Veraltete Datei einer Netzfreigabe"},
};

// The first hit wins, which is what makes the table's first row of a code its text. Null when no
// row has the code; that includes code 0.
const ErrorRow* RowForCode(int code) {
  for (const ErrorRow& row : kErrors)
    if (row.code == code) return &row;
  return nullptr;
}

// Zero is turned away before the search because many rows carry err 0; errno 0 would otherwise
// find the first of them, "Kein Platz mehr für Texte".
const ErrorRow* RowForErrno(int err) {
  if (err == 0) return nullptr;
  for (const ErrorRow& row : kErrors)
    if (row.err == err) return &row;
  return nullptr;
}

}  // namespace

bool LastError() { return g_errorCode != 0; }
int LastErrorCode() { return g_errorCode; }
void SetErrorCode(int code) { g_errorCode = code; }

std::string ErrorText(int code) {
  const ErrorRow* row = RowForCode(code);
  // The fallback is used without a null test, so the table must keep a row for kUndefinedError.
  // Code 0 ends here too and reads "Unbekannter Fehler"; callers test LastError first.
  return Utf8ToCp437(row ? row->text : RowForCode(kUndefinedError)->text);
}

std::string SystemErrorText(int err) {
  // Searching by errno keeps texts that the code would lose: EPIPE has a text of its own here,
  // while its code kUndefinedError only gives "Unbekannter Fehler".
  if (const ErrorRow* row = RowForErrno(err)) return Utf8ToCp437(row->text);
  // Gives the symbol, such as "EKEYREJECTED", or null for a number the C library does not know;
  // 9999 then reads "Systemfehler Nr. (9999)".
  const char* name = ::strerrorname_np(err);
  return Utf8ToCp437("Systemfehler " + std::string(name ? name : "Nr.") + " (" + std::to_string(err) + ")");
}

// Combines the German name with the symbol, so that SIGTERM becomes "Beendet (SIGTERM)". A signal
// without a row still gets a usable text from its symbol alone.
std::string SignalText(int sig) {
  static constexpr struct {
    int sig;
    const char* text;
  } kSignals[] = {
      {SIGHUP, "Verbindung beendet"},   {SIGINT, "Unterbrechung"},
      {SIGQUIT, "Abbruch mit Speicherabzug"}, {SIGILL, "Ungültiger Maschinenbefehl"},
      {SIGABRT, "Abgebrochen"},          {SIGBUS, "Busfehler"},
      {SIGFPE, "Rechenfehler"},          {SIGKILL, "Getötet"},
      {SIGSEGV, "Speicherzugriffsfehler"}, {SIGPIPE, "Empfänger nimmt nichts mehr an"},
      {SIGALRM, "Zeitgeber abgelaufen"}, {SIGTERM, "Beendet"},
      {SIGUSR1, "Benutzersignal 1"},     {SIGUSR2, "Benutzersignal 2"},
      {SIGXCPU, "Rechenzeitgrenze überschritten"}, {SIGXFSZ, "Dateigrößengrenze überschritten"},
  };
  // The abbreviation comes without its prefix ("HUP" for SIGHUP), hence the "SIG" put in front. It
  // is null for a number that has none, and the number then takes its place.
  const char* abbrev = ::sigabbrev_np(sig);
  const std::string symbol = abbrev ? "SIG" + std::string(abbrev) : "Nr. " + std::to_string(sig);
  for (const auto& s : kSignals)
    if (s.sig == sig) return Utf8ToCp437(std::string(s.text) + " (" + symbol + ")");
  // SIGCHLD has no row and gives "Signal SIGCHLD"; a number without a symbol, such as 99, gives
  // "Signal Nr. 99".
  return Utf8ToCp437("Signal " + symbol);
}

// Zero stays zero, so success is never turned into an error. Several errno values may share a
// code: EACCES, EPERM and EISDIR all give kAccessDenied (75).
int CodeFromErrno(int err) {
  if (err == 0) return 0;
  const ErrorRow* row = RowForErrno(err);
  return row ? row->code : kUndefinedError;
}

}  // namespace services
