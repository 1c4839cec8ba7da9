#include "services/tempfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "services/accessmode.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"

namespace services {

namespace {

constexpr std::string_view kMark = ".sapi-";
constexpr std::string_view kOldMark = ".tmp-";
constexpr std::size_t kRandomLength = 6;

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool AllDigits(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool AllAlnum(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!IsAlnum(c)) return false;
  return true;
}

// The host part of the names: letters and digits of the host name, so that
// a pid is only ever judged on the host it belongs to (one directory may be
// shared over the network).
const std::string& HostTag() {
  static const std::string tag = [] {
    char buf[HOST_NAME_MAX + 1] = {};
    std::string t;
    if (::gethostname(buf, sizeof buf - 1) == 0)
      for (const char* p = buf; *p && t.size() < 16; ++p)
        if (IsAlnum(*p)) t.push_back(*p);
    return t.empty() ? std::string("host") : t;
  }();
  return tag;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

// A lock of the given type over the whole file, without waiting: 0, or the
// error (EAGAIN/EACCES: someone holds a lock; others: the file system has
// no locks).
int LockWithoutWaiting(int fd, short type) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

bool SomeoneHoldsIt(int lockError) { return lockError == EAGAIN || lockError == EACCES; }

}  // namespace

TempFile::~TempFile() { Discard(); }

void TempFile::Discard() {
  if (fd_ < 0) return;
  // Unlinked before the descriptor (and its lock) goes.
  ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool TempFile::Create(const std::string& targetPath) {
  Discard();
  if (!PathWritableInPlace(targetPath)) return false;
  const std::string stem = targetPath + std::string(kMark) + std::to_string(::getpid()) + "-" + HostTag() + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = stem + std::string(kRandomLength, 'X');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
      SetErrorCode(CodeFromErrno(errno));
      return false;
    }
    // Between mkostemp and the lock a starting program may take the file
    // for a stale one and remove it: then the name is no longer ours.
    int lockError = LockWithoutWaiting(fd, F_WRLCK);
    struct stat held, now;
    if (!SomeoneHoldsIt(lockError) && ::fstat(fd, &held) == 0 && ::lstat(name.c_str(), &now) == 0 &&
        SameFile(held, now)) {
      fd_ = fd;
      path_ = std::move(name);
      target_ = targetPath;
      return true;
    }
    ::close(fd);
  }
  SetErrorCode(kLockingConflict);
  return false;
}

bool TakeModeOf(int fd, const std::string& targetPath) {
  struct stat mine, old;
  if (::fstat(fd, &mine) != 0) return false;
  if (::lstat(targetPath.c_str(), &old) != 0) {
    if (errno != ENOENT) return false;
    return GiveNewFileMode(fd, targetPath);
  }
  if (S_ISLNK(old.st_mode)) {
    NoteRefusedLink(targetPath);
    errno = ELOOP;
    return false;
  }
  if (!S_ISREG(old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // Set-id bits are never carried: the new file may have another owner.
  mode_t mode = old.st_mode & 0777;
  uid_t owner = ::geteuid() == 0 ? old.st_uid : static_cast<uid_t>(-1);
  bool ownerDiffers = owner != static_cast<uid_t>(-1) && owner != mine.st_uid;
  if ((ownerDiffers || old.st_gid != mine.st_gid) && ::fchown(fd, owner, old.st_gid) != 0)
    mode &= ~static_cast<mode_t>(S_IRWXG);
  return ::fchmod(fd, mode) == 0;
}

bool TempFile::Commit() { return Finish(true); }

bool TempFile::CommitUnsynced() { return Finish(false); }

bool TempFile::Finish(bool sync) {
  if (fd_ < 0) {
    SetErrorCode(kBadFileNumber);
    return false;
  }
  bool ok = TakeModeOf(fd_, target_) && (!sync || ::fsync(fd_) == 0) && ::rename(path_.c_str(), target_.c_str()) == 0;
  int err = errno;
  if (!ok) {
    Discard();
    SetErrorCode(CodeFromErrno(err));
    return false;
  }
  // The lock goes with the descriptor, now that the name is the target's.
  ::close(fd_);
  fd_ = -1;
  path_.clear();
  return true;
}

std::string TempFileTarget(std::string_view name, long& writerPid, std::string& writerHost) {
  writerPid = 0;
  writerHost.clear();
  if (auto at = name.rfind(kMark); at != std::string_view::npos && at > 0) {
    std::string_view rest = name.substr(at + kMark.size());
    // pid "-" host "-" random
    auto first = rest.find('-');
    auto last = rest.rfind('-');
    if (first == std::string_view::npos || last == first || rest.size() - last - 1 != kRandomLength) return {};
    std::string_view pid = rest.substr(0, first), host = rest.substr(first + 1, last - first - 1);
    if (!AllDigits(pid) || !AllAlnum(host) || !AllAlnum(rest.substr(last + 1))) return {};
    writerPid = std::stol(std::string(pid));
    writerHost = std::string(host);
    return std::string(name.substr(0, at));
  }
  if (auto at = name.rfind(kOldMark); at != std::string_view::npos && at > 0) {
    std::string_view pid = name.substr(at + kOldMark.size());
    if (!AllDigits(pid)) return {};
    writerPid = std::stol(std::string(pid));
    return std::string(name.substr(0, at));
  }
  return {};
}

namespace {

// Removes path when its writer is gone.  A temporary file of ours that can
// be opened tells by its lock; otherwise (another account's file, mode
// 0600, or a file system without locks, or the older names that had no
// lock) the pid tells, on the writer's own host only.
bool RemoveIfWriterGone(const std::string& path, long pid, const std::string& host) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  bool gone = false, decided = false;
  if (fd >= 0 && !host.empty()) {
    int lockError = LockWithoutWaiting(fd, F_RDLCK);
    decided = lockError == 0 || SomeoneHoldsIt(lockError);
    gone = lockError == 0;
  }
  if (!decided && (host.empty() || host == HostTag()) && pid > 0)
    gone = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
  bool removed = gone && ::unlink(path.c_str()) == 0;
  if (fd >= 0) ::close(fd);
  return removed;
}

}  // namespace

int RemoveStaleTempFiles() {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(".")) {
    while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
  }
  int removed = 0;
  for (const std::string& name : names) {
    long pid = 0;
    std::string host;
    std::string target = TempFileTarget(name, pid, host);
    struct stat st;
    if (target.empty() || ::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Under the target's lock no writer that locks it is half way; the
    // lock is taken where it can be (a missing target needs none).
    struct stat targetState;
    std::optional<FileLock> lock;
    if (::lstat(target.c_str(), &targetState) == 0 && S_ISREG(targetState.st_mode))
      lock.emplace(Utf8ToCp437(target), FileLock::kShared, false);
    if (RemoveIfWriterGone(name, pid, host)) ++removed;
  }
  SetErrorCode(0);
  return removed;
}

}  // namespace services
