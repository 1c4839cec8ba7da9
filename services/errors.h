// The remembered error code of the direct file services and the German
// texts of every failure a message names.  Every direct file operation
// sets the code first to 0, so it always describes the latest operation.
#pragma once
#include <string>

namespace services {

enum ErrorCode : int {
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyHandles = 78,
  kAccessDenied = 75,
  kPathNotFound = 76,
  kInvalidParameter = 82,
  kBufferTooSmall = 83,
  kLockingConflict = 85,
  kSharingConflict = 86,
  kInsufficientElements = 100,
  kUndefinedError = 127,
};

bool LastError();
int LastErrorCode();
void SetErrorCode(int code);
// The German text (CP437) of a code: "Datei nicht gefunden" for 53; an
// unknown code is "Unbekannter Fehler".
std::string ErrorText(int code);
// The German text (CP437) of a system error number (errno, or the value of
// a failed system call a library reports); one the table lacks is named by
// its symbol and number ("Systemfehler EKEYREJECTED (129)").
std::string SystemErrorText(int err);
// The German name (CP437) of a signal that ended a program ("Verbindung
// beendet (SIGHUP)"); one the table lacks is named by its symbol.
std::string SignalText(int sig);
// Maps a POSIX errno value onto the suite's codes.
int CodeFromErrno(int err);

// Raised by the programs' own file access (opening the bank, reading a
// record); the program's single error handler turns it into the outcome
// the system prescribes.
struct FileError {
  int code;
};

}  // namespace services
