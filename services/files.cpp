/*
 * Finds files by CP437 names without regard to case on a file system with UTF-8 names, and reads,
 * writes, replaces, renames and locks them. FindFile and PathForWriting turn a name into an
 * on-disk path, which the other functions then open. Writers go through OpenDataFile, which
 * refuses symbolic links and anything but a regular file, or through a TempFile that is committed
 * over the old file. Descriptors come in two kinds: numbered handles kept in a table, and raw ones
 * owned by the caller or a FileLock. The table, the error code and the list of refused links
 * belong to the whole process and have no lock.
 */
#include "services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "services/accessmode.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/strings.h"
#include "services/tempfile.h"

namespace services {

namespace {

// Splits "dir/NAME" into the directory to search and the last part.
void SplitName(std::string_view name, std::string& dir, std::string& base) {
  // Both separators count, so names written in the DOS manner are split as well.
  auto slash = name.find_last_of("/\\");
  if (slash == std::string_view::npos) {
    dir.assign(1, '.');
    base.assign(name.begin(), name.end());
  } else {
    // The directory goes to system calls and is therefore UTF-8, while base stays CP437 for the
    // name comparisons. For "/NAME" the slash itself is kept, since an empty directory could not
    // be opened.
    dir = Cp437ToUtf8(name.substr(0, slash == 0 ? 1 : slash));
    base = std::string(name.substr(slash + 1));
  }
}

// stat follows links, so a link to a regular file counts as found. Refusing it is left to the
// functions that write or remove.
bool IsRegular(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinPath(const std::string& dir, const std::string& utf8Base) {
  // Drops the "." that SplitName put in for a name without a directory, so "NAME" stays "NAME".
  return dir == "." ? utf8Base : dir + "/" + utf8Base;
}

// Every regular file of a directory whose CP437 name matches the pattern,
// in directory order.  Sets the error code for a missing directory.
std::vector<std::pair<std::string, std::string>> Matches(std::string_view pattern) {
  std::vector<std::pair<std::string, std::string>> out;  // (path, cp437 name)
  // The limit holds for the whole pattern, directory part included.
  if (pattern.size() > 78) {
    SetErrorCode(kBadFileName);
    return out;
  }
  std::string dir, base;
  SplitName(pattern, dir, base);
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    // CodeFromErrno would make ENOENT kFileNotFound, but here it is the directory that is missing.
    SetErrorCode(errno == ENOENT ? kPathNotFound : CodeFromErrno(errno));
    return out;
  }
  while (dirent* e = ::readdir(d)) {
    std::string cpName = Utf8ToCp437(e->d_name);
    if (cpName == "." || cpName == "..") continue;
    if (!MatchesPattern(base, cpName)) continue;
    // Built from the name as the directory holds it, not from its CP437 form, so that the path
    // opens exactly this entry.
    std::string path = JoinPath(dir, e->d_name);
    if (IsRegular(path)) out.emplace_back(path, cpName);
  }
  ::closedir(d);
  return out;
}

// Handle table: the suite's handles start at 5 so that 0..4 stay the
// system's, as the programs expect.
std::map<int, int> g_handles;  // handle -> descriptor
int g_nextHandle = 5;

// Gives -1 for an unknown handle; the callers test for it and report kBadFileNumber.
int Descriptor(int handle) {
  auto it = g_handles.find(handle);
  return it == g_handles.end() ? -1 : it->second;
}

}  // namespace

// Walks both strings once and goes back only to the latest '*'. With "A*C" and "ACBC" the star
// first takes nothing and C fits the second letter; the B then sends the match back until the star
// has taken "CB" and the last C fits.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
  // Classic wildcard match with backtracking on '*'.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperCaseNameChar(pattern[p]) == UpperCaseNameChar(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // The star starts out taking no character; starN marks where what it takes ends.
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // The star takes one character more and the rest of the pattern is tried again from there.
      // Earlier stars need no retry, since the latest one can take up whatever they leave.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // "NAME.*" also matches a name without extension, as on DOS.
  if (p + 1 == pattern.size() && pattern[p] == '.' ) return true;
  // "*.*" against "README" ends here: the star has taken the whole name and ".*" is left over.
  if (p + 2 == pattern.size() && pattern[p] == '.' && pattern[p + 1] == '*') return true;
  return p == pattern.size();
}

// Returns the path with the spelling found on disk, or nothing for an empty name, a wildcard or no
// regular file. It sets no error code itself; callers that need one set it.
std::optional<std::string> FindFile(std::string_view name) {
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  std::string dir, base;
  SplitName(name, dir, base);
  std::string exact = JoinPath(dir, Cp437ToUtf8(base));
  // The exact spelling wins when names differ only in case. Without it, the first match in
  // directory order is taken.
  if (IsRegular(exact)) return exact;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> found;
  std::string want = UpperCaseName(base);
  while (dirent* e = ::readdir(d)) {
    if (UpperCaseName(Utf8ToCp437(e->d_name)) == want) {
      std::string path = JoinPath(dir, e->d_name);
      if (IsRegular(path)) {
        found = path;
        break;
      }
    }
  }
  ::closedir(d);
  return found;
}

// An existing file keeps its spelling, so writing "fragen.dax" reaches a "Fragen.dax" already
// there; a new file becomes "FRAGEN.DAX". The directory part is not changed to upper case, and
// nothing is created here.
std::string PathForWriting(std::string_view name) {
  if (auto p = FindFile(name)) return *p;
  std::string dir, base;
  SplitName(name, dir, base);
  return JoinPath(dir, Cp437ToUtf8(UpperCaseName(base)));
}

bool FileExists(std::string_view nameOrPattern) {
  SetErrorCode(0);
  if (nameOrPattern.size() > 78) {
    SetErrorCode(kBadFileName);
    return false;
  }
  // A missing file is no error; a directory part that leads nowhere is.
  std::string dir, base;
  // The directory is tested on its own because FindFile returns nothing for a missing directory
  // and a missing file alike.
  SplitName(nameOrPattern, dir, base);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetErrorCode(kPathNotFound);
    return false;
  }
  if (nameOrPattern.find_first_of("*?") == std::string_view::npos) return FindFile(nameOrPattern).has_value();
  return !Matches(nameOrPattern).empty();
}

// A count of 0 can mean no match or a failed search; the error code tells them apart.
int FileCount(std::string_view pattern) {
  SetErrorCode(0);
  return static_cast<int>(Matches(pattern).size());
}

std::vector<std::string> ListFiles(std::string_view pattern) {
  SetErrorCode(0);
  std::vector<std::string> names;
  for (auto& [path, cpName] : Matches(pattern)) {
    std::string n = UpperCaseName(cpName);
    // Twelve columns hold a DOS name of 8 + 1 + 3 characters: "KLAUSUR.PDF" gets one blank. Longer
    // names are not cut.
    if (n.size() < 12) n.resize(12, ' ');
    names.push_back(n);
  }
  return names;
}

// A missing file gives -1 while the error code stays 0, so callers must test the value.
std::int32_t FileSizeByName(std::string_view name) {
  SetErrorCode(0);
  auto p = FindFile(name);
  struct stat st;
  if (!p || ::stat(p->c_str(), &st) != 0) return -1;
  return static_cast<std::int32_t>(st.st_size);
}

// access is 0 for reading, 1 for writing and 2 for both. Returns a handle for CloseFile, not a
// descriptor, or -1 with the error code set.
int OpenFile(std::string_view name, int access, int share) {
  SetErrorCode(0);
  if (access < 0 || access > 2 || share < 0 || share > 4) {
    SetErrorCode(kInvalidParameter);
    return -1;
  }
  if (name.size() > 78) {
    SetErrorCode(kBadFileName);
    return -1;
  }
  // The handle service opens existing files only, for writing too: a
  // missing file is "File not found", never created.
  int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  // When nothing is found the name is tried as given, so that the failing open supplies the
  // reason.
  std::string path = FindFile(name).value_or(Cp437ToUtf8(name));
  // Reading may go through a link; writing may not.
  int fd = access == 0 ? ::open(path.c_str(), flags | O_CLOEXEC) : OpenDataFile(path, flags);
  if (fd < 0) {
    SetErrorCode(CodeFromErrno(errno));
    return -1;
  }
  int handle = g_nextHandle++;
  if (g_nextHandle > 32000) g_nextHandle = 5;
  g_handles[handle] = fd;
  return handle;
}

int OpenReadWrite(std::string_view name) {
  SetErrorCode(0);
  auto path = FindFile(name);
  if (!path) {
    SetErrorCode(kFileNotFound);
    return -1;
  }
  return OpenFile(name, 2, 0);
}

void CloseFile(int handle) {
  SetErrorCode(0);
  int fd = Descriptor(handle);
  // Handles 0 to 4 are the system's and are never closed here.
  if (handle <= 4 || fd < 0) {
    SetErrorCode(kBadFileNumber);
    return;
  }
  if (::close(fd) != 0) SetErrorCode(CodeFromErrno(errno));
  // The entry goes even after a failed close, because Linux has released the descriptor by then.
  g_handles.erase(handle);
}

void CloseAllFiles() {
  for (auto& [handle, fd] : g_handles) ::close(fd);
  g_handles.clear();
}

namespace {
// Reads up to count bytes; returns how many arrived or -1.
long ReadUpTo(int fd, char* buffer, long count) {
  // One read may deliver less than asked, so the loop goes on until count is reached or the file
  // ends.
  long got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(count - got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += n;
  }
  return got;
}
}  // namespace

// On a short read the bytes that arrived stay in buffer and the rest of it is untouched: with 10
// bytes left of 16 wanted, the first 10 are filled and the code is kInputPastEnd.
void ReadBlock(int handle, char* buffer, std::int32_t count) {
  SetErrorCode(0);
  int fd = Descriptor(handle);
  if (fd < 0) {
    SetErrorCode(kBadFileNumber);
    return;
  }
  if (count <= 0) {
    SetErrorCode(kBufferTooSmall);
    return;
  }
  long got = ReadUpTo(fd, buffer, count);
  if (got < 0)
    SetErrorCode(CodeFromErrno(errno));
  else if (got < count)
    SetErrorCode(kInputPastEnd);
}

// The length of text on entry is the number of bytes wanted. It is not shortened when fewer
// arrive.
void ReadInto(int handle, std::string& text) {
  SetErrorCode(0);
  if (text.empty()) {
    SetErrorCode(kBufferTooSmall);
    return;
  }
  ReadBlock(handle, text.data(), static_cast<std::int32_t>(text.size()));
}

void WriteText(int handle, std::string_view text) {
  SetErrorCode(0);
  int fd = Descriptor(handle);
  if (fd < 0) {
    SetErrorCode(kBadFileNumber);
    return;
  }
  // Empty text is an error for a handle, whereas WriteAll takes it as done.
  if (text.empty()) {
    SetErrorCode(kBufferTooSmall);
    return;
  }
  if (!WriteAll(fd, text)) SetErrorCode(kDiskFull);
}

void SeekFile(int handle, std::int32_t position) {
  SetErrorCode(0);
  int fd = Descriptor(handle);
  if (handle == 0 || fd < 0) {
    SetErrorCode(kBadFileNumber);
    return;
  }
  // Positions count from 0 at the start of the file. A negative one is refused by lseek with
  // EINVAL, which becomes kUndefinedError.
  if (::lseek(fd, position, SEEK_SET) < 0) SetErrorCode(CodeFromErrno(errno));
}

std::int32_t FileLength(int handle) {
  SetErrorCode(0);
  int fd = Descriptor(handle);
  struct stat st;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    SetErrorCode(kBadFileNumber);
    return -1;
  }
  return static_cast<std::int32_t>(st.st_size);
}

bool ReadAll(int fd, std::string& out) {
  struct stat st;
  // The size only saves reallocations; the loop below reads to the real end, even if the file has
  // grown since.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(out.size() + static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// Goes on after a partial write until everything is out. On false errno is still that of the
// failed write, and part of the data may already be in the file.
bool WriteAll(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns a raw descriptor that the caller must close with ::close; CloseFile does not know it.
int OpenForReading(std::string_view name) {
  SetErrorCode(0);
  auto path = FindFile(name);
  if (!path) {
    SetErrorCode(kFileNotFound);
    return -1;
  }
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) SetErrorCode(CodeFromErrno(errno));
  return fd;
}

std::optional<std::string> ReadWholeFile(std::string_view name) {
  const int fd = OpenForReading(name);
  if (fd < 0) return std::nullopt;
  std::string data;
  bool ok = ReadAll(fd, data);
  // Set before the close below, which could change errno.
  if (!ok) SetErrorCode(CodeFromErrno(errno));
  ::close(fd);
  if (!ok) return std::nullopt;
  return data;
}

// Fills temp but leaves the commit to the caller, who can thus do other work between writing and
// replacing. After false there is nothing to commit.
bool WriteReplacement(TempFile& temp, std::string_view name, std::string_view content) {
  SetErrorCode(0);
  if (!temp.Create(PathForWriting(name))) return false;
  if (!WriteAll(temp.Fd(), content)) {
    // errno is read before Discard can change it.
    SetErrorCode(CodeFromErrno(errno));
    temp.Discard();
    return false;
  }
  // Only a start: the sync of Commit is what makes the file durable.
  ::sync_file_range(temp.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

bool ReplaceFile(std::string_view name, std::string_view content) {
  TempFile temp;
  // Commit runs only when the whole content was written, so a failed write leaves the old file
  // standing.
  return WriteReplacement(temp, name, content) && temp.Commit();
}

bool AppendToFile(std::string_view name, std::string_view content) {
  SetErrorCode(0);
  FileLock lock(name, FileLock::kExclusive, true);
  if (!lock.Held()) return false;
  // The end is sought after the lock is held, so text appended by another holder of the lock is
  // already counted. Without the seek the write would begin at offset 0.
  if (::lseek(lock.Fd(), 0, SEEK_END) < 0 || !WriteAll(lock.Fd(), content)) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  return true;
}

bool RemoveFile(std::string_view name) {
  SetErrorCode(0);
  auto path = FindFile(name);
  if (!path) {
    SetErrorCode(kFileNotFound);
    return false;
  }
  struct stat st;
  // lstat looks at the entry itself, since FindFile also accepts a link that leads to a regular
  // file.
  if (::lstat(path->c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // A link where a data file should be is left alone.
    NoteRefusedLink(*path);
    SetErrorCode(CodeFromErrno(ELOOP));
    return false;
  }
  if (::unlink(path->c_str()) != 0) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  return true;
}

bool RenameFile(std::string_view from, std::string_view to) {
  SetErrorCode(0);
  auto src = FindFile(from);
  if (!src) {
    SetErrorCode(kFileNotFound);
    return false;
  }
  // A target that exists under another spelling of case is the one replaced, rather than a second
  // file appearing beside it.
  std::string dst = PathForWriting(to);
  if (::rename(src->c_str(), dst.c_str()) != 0) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  return true;
}

namespace {
std::vector<std::string> g_refusedLinks;
}  // namespace

// Keeps each path once, in the order of first refusal, so repeated attempts do not repeat the
// message.
void NoteRefusedLink(const std::string& path) {
  for (const auto& p : g_refusedLinks)
    if (p == path) return;
  g_refusedLinks.push_back(path);
}

const std::vector<std::string>& RefusedLinks() { return g_refusedLinks; }

std::string RefusedLinkMessage(const std::string& path) {
  return "SAPIENTRON: " + path + " ist ein symbolischer Link und wurde nicht beschrieben; "
         "bitte den Link prüfen und entfernen.";
}

namespace {

// Opens path; with O_CREAT a file that this call creates is made for its
// creator alone and then given the installation's mode (at most mode), so
// the umask of whoever runs the program never decides who may read it.
int OpenOrCreate(const std::string& path, int flags, mode_t mode) {
  // O_NONBLOCK keeps a planted FIFO from stopping the program in open.
  const int base = flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // Without O_CREAT a missing file fails with ENOENT, and mode has no say.
  if (!(flags & O_CREAT)) return ::open(path.c_str(), base);
  // Opening and creating are separate steps so that only the call that really made the file sets
  // its mode; an existing file keeps its own. When another process creates or removes the file
  // between the steps, the next round starts over.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!(flags & O_EXCL)) {
      const int fd = ::open(path.c_str(), base & ~O_CREAT);
      // Only a missing file leads on to creation. Other failures, such as ELOOP for a link, go
      // straight to the caller.
      if (fd >= 0 || errno != ENOENT) return fd;
    }
    // O_EXCL makes sure that success means this call created the file. It stays at 0600 at most
    // until GiveNewFileMode widens it.
    const int fd = ::open(path.c_str(), base | O_EXCL, 0600);
    if (fd >= 0) {
      if (GiveNewFileMode(fd, path, mode)) return fd;
      const int err = errno;
      ::close(fd);
      ::unlink(path.c_str());
      // close and unlink may have changed errno; the caller needs the reason for the failed mode.
      errno = err;
      return -1;
    }
    // Made by another writer since the first open: open that one.
    if (errno != EEXIST || (flags & O_EXCL)) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int OpenDataFile(const std::string& path, int flags, unsigned mode) {
  int fd = OpenOrCreate(path, flags, static_cast<mode_t>(mode));
  if (fd < 0) {
    int err = errno;
    struct stat st;
    // A link shows up as ELOOP through O_NOFOLLOW, or as EEXIST when the caller asked for O_EXCL.
    // Both leave as ELOOP, while a real file in the way keeps EEXIST.
    if ((err == ELOOP || err == EEXIST) && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      NoteRefusedLink(path);
      err = ELOOP;
    }
    errno = err;
    return -1;
  }
  struct stat st;
  // Tested on the open descriptor, so the answer holds for the very file opened, whatever the path
  // names by now.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool PathWritableInPlace(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    // Nothing is in the way yet, so a missing file counts as writable.
    if (errno == ENOENT) return true;
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  // A file without any write permission is read-only for root too: the
  // installation's read-only files hold for every writer.
  if (S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) {
    SetErrorCode(kAccessDenied);
    return false;
  }
  // Opening for writing without truncating changes nothing and asks the
  // file system itself (modes, groups, read-only mounts, the immutable bit).
  int fd = OpenDataFile(path, O_WRONLY);
  if (fd < 0) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  ::close(fd);
  return true;
}

bool WritableInPlace(std::string_view name) { return PathWritableInPlace(PathForWriting(name)); }

// Opens and locks the file, waiting as long as another holder keeps it. On failure the error code
// is set and no descriptor is kept, so callers must test Held() before using Fd().
FileLock::FileLock(std::string_view name, Mode mode, bool create) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    auto found = FindFile(name);
    if (!found && !create) {
      SetErrorCode(kFileNotFound);
      return;
    }
    std::string path = found ? *found : PathForWriting(name);
    // A write lock needs a descriptor open for writing; reading is added because holders also read
    // the old content through it.
    int fd = OpenDataFile(path, (mode == kExclusive ? O_RDWR : O_RDONLY) | (create ? O_CREAT : 0));
    if (fd < 0) {
      SetErrorCode(CodeFromErrno(errno));
      return;
    }
    struct flock fl;
    // Zero in l_len locks to the end of the file however far it grows, and open file description
    // locks demand l_pid 0.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = mode == kExclusive ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    int rc;
    do {
      // Such a lock belongs to this open file, not to the process: it also keeps threads apart,
      // and closing another descriptor of the same file, as ScrambledSnapshot may do, does not
      // release it.
      rc = ::fcntl(fd, F_OFD_SETLKW, &fl);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      SetErrorCode(kLockingConflict);
      ::close(fd);
      return;
    }
    // The file may have been replaced while we waited: lock the new one.
    struct stat held, now;
    // Writers rename a new file over the old one while holding the lock. Whoever waited then holds
    // a lock on a file no name leads to, which keeps nobody out; a different inode or device shows
    // this, and the search begins again.
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
        held.st_dev == now.st_dev) {
      fd_ = fd;
      path_ = path;
      return;
    }
    ::close(fd);
  }
  SetErrorCode(kLockingConflict);
}

FileLock::~FileLock() {
  // Closing the descriptor also gives the lock back, so no separate unlock is needed.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace services
