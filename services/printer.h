// The printer of the suite.  The port is the printer target of the
// settings: empty (no printer), a device or file that printouts are
// appended to, or "|command" whose standard input receives each printout
// (for example the system's print spooler).  A device or file gets the
// CP437 bytes as stored, a command UTF-8 (spoolers take UTF-8 text);
// printer_utf8 decides instead when it is set.  A target that cannot be
// reached counts as a printer that is switched off, and so does a command
// that does not take its printout and end within printer_timeout seconds:
// it is ended, with what it started.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// What the printer setting names.
struct PrinterTarget {
  enum Kind { kNone, kPath, kCommand } kind = kNone;
  std::string path;               // kPath: device or file (UTF-8)
  std::vector<std::string> argv;  // kCommand: program and its arguments
};
// Reads a printer setting: "|command args" is split into an argument
// vector (blanks separate, double or single quotes group, no shell);
// anything else non-empty is a path.
PrinterTarget ParsePrinterTarget(std::string_view setting);
// Whether printouts to the target are sent as UTF-8 rather than CP437.
bool PrintsUtf8(const PrinterTarget& target);

// The warnings of a printer that is not ready (at row 23 or 24, column 5).
inline constexpr std::string_view kPrinterOffText =
    "  ACHTUNG! DER DRUCKER IST AUSGESCHALTET ODER KEIN PAPIER VORHANDEN !  ";
inline constexpr std::string_view kNoPrinterText =
    "    ACHTUNG! KEIN DRUCKER EINGESTELLT (printer IN SAPIENTRON.INI) !    ";
// The one that fits the port: no printer set at all, or a printer that did
// not answer.
std::string PrinterNotReadyText(int port);

// True when the printer of the port takes output: a file or device that
// can be opened for appending (a parallel-port device must also report
// itself selected, with paper and without error), or a command that can be
// found and started.  Nothing is printed by the test.  Port 1 is the only
// port; other ports have no printer.
bool PrinterReady(int port);

// Sends the text to the printer of the port as one printout: appended to
// a file or device under an exclusive lock, or piped into one run of the
// command.  Returns -1 when every character was taken (and the command
// ended successfully); otherwise the number of characters taken before
// the printer refused (0 when nothing could be reached).
int SendRaw(int port, std::string_view text);

// A printout handed over piece by piece (the calculator's tape): the
// target is opened once, each Write goes straight through, and the
// printout ends (the command's input is closed and the command awaited)
// with Close or the end of the value.
class PrinterStream {
 public:
  // asIs: the bytes go through unchanged whatever the character set of
  // printouts (a document such as a PDF).
  explicit PrinterStream(int port, bool asIs = false);
  ~PrinterStream();
  PrinterStream(const PrinterStream&) = delete;
  PrinterStream& operator=(const PrinterStream&) = delete;
  bool IsOpen() const { return fd_ >= 0; }
  // -1 when every character was taken, else the count taken.
  int Write(std::string_view text);
  // Ends the printout; false when the command failed or a write was lost.
  bool Close();

 private:
  int fd_ = -1;
  int pid_ = -1;
  bool utf8_ = false;
  bool failed_ = false;
};

// Whether the printer of the port is a command (a spooler, which takes
// documents such as a PDF as well as text).
bool PrinterIsCommand(int port);
// Sends a document (the bytes of a PDF) unchanged to the printer command
// of the port as one print job; false when the printer is no command, or
// the command did not take the whole document and end successfully.
bool SendDocument(int port, std::string_view bytes);

// The printer-ready test of the printouts: PrinterReady with the short
// time-out of a missing printer (the targets here answer at once).
bool CheckPrinter(int port);

// The printer kind of PRINTER.DAX: its first item (up to a comma or the
// line end, leading blanks ignored); nothing when the file is missing.
std::optional<std::string> ReadPrinterKind();
// "L" or "l" is a LaserJet compatible page printer, anything else a
// matrix printer.
bool IsLaserPrinter(std::string_view printerKind);
// Sent after each printout on a laser printer: ends the page.
inline constexpr std::string_view kLaserReset = "\x1b" "E";

// The tune that goes with every printer warning.
inline constexpr std::string_view kPrinterWarningTune = "L32O3EC";

// How every program prints a whole printout: the laser reset after it on a
// laser printer of that kind, then the text in one printout (SendRaw).
// True when all of it was printed, or when there was nothing to print (the
// printer is then not reached); false when the printer went away, the
// command failed or did not end within printer_timeout: the program then
// shows PrinterNotReadyText, as when the printer did not answer before.
bool SendPrintout(int port, std::string_view printerKind, std::string text);

}  // namespace services
