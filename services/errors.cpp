/*
 * Keeps one error code for the whole process and translates codes to text and errno values to
 * codes. A caller that fails typically passes errno through CodeFromErrno to SetErrorCode; the
 * code then stays until the next SetErrorCode, as reading it does not clear it.
 */
#include "services/errors.h"

#include <cerrno>

namespace services {

namespace {
int g_errorCode = 0;
}

bool LastError() { return g_errorCode != 0; }
int LastErrorCode() { return g_errorCode; }
void SetErrorCode(int code) { g_errorCode = code; }

// Code 0 has no text of its own and also yields "Undefined error", so ask LastError first whether
// there is anything to report.
std::string ErrorText(int code) {
  switch (code) {
    case 7: return "Out of memory";
    case 14: return "Out of string space";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file number";
    case 53: return "File not found";
    case 57: return "Device I/O error";
    case 58: return "File already exists";
    case 61: return "Disk is full";
    case 62: return "Input past end";
    case 64: return "Bad filename";
    case 67: return "Directory is full";
    case 68: return "Device unavailable";
    case 70: return "Write protect violation";
    case 71: return "Drive not ready";
    case 72: return "Disk media error";
    case 73: return "Network not installed";
    case 74: return "Rename across disks";
    case 75: return "Access denied";
    case 76: return "Path not found";
    case 77: return "Invalid drive spec";
    case 78: return "Too many handles";
    case 79: return "Bad FAT image";
    case 80: return "Invalid time data";
    case 81: return "Invalid date data";
    case 82: return "Invalid parameter";
    case 83: return "Buffer too small";
    case 84: return "Current directory renamed";
    case 85: return "Locking conflict";
    case 86: return "Sharing conflict";
    case 87: return "Read-only conflict";
    case 100: return "Insufficient number of elements";
    default: return "Undefined error";
  }
}

// Several errno values share one code, so the way back is not unique: ENOSPC, EDQUOT and EFBIG all
// end as 61, "Disk is full". The value 0 stays 0, so that success is not remembered as an error.
int CodeFromErrno(int err) {
  switch (err) {
    case 0: return 0;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyHandles;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so this case covers both and a second
    // label would not compile.
    case EAGAIN: return kLockingConflict;
    case ETXTBSY:
    case EBUSY: return kSharingConflict;
    case EBADF: return kBadFileNumber;
    case EXDEV: return 74;
    case EROFS: return 70;
    case ENODEV:
    case ENXIO: return 68;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case ENAMETOOLONG: return kBadFileName;
    case ENOMEM: return kOutOfMemory;
    case EIO: return kDeviceIoError;
    default: return kUndefinedError;
  }
}

}  // namespace services
