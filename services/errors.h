// The remembered error code of the direct file services and its English
// texts.  Every direct file operation sets the code first to 0, so it
// always describes the latest operation.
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
std::string ErrorText(int code);
// Maps a POSIX errno value onto the suite's codes.
int CodeFromErrno(int err);

// Raised by the programs' own file access (opening the bank, reading a
// record); the program's single error handler turns it into the outcome
// the system prescribes.
struct FileError {
  int code;
};

}  // namespace services
