// Files of the program directory.  Names are DOS names in CP437, compared
// without regard to case; a new file gets the upper-case name.  On disk the
// names are UTF-8 so that `ls` shows umlauts right.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// The on-disk path (UTF-8) of the existing regular file whose name matches
// name without regard to case, or nothing.  Names with a directory part are
// resolved relative to the current directory, the last part by case.
std::optional<std::string> FindFile(std::string_view name);
// The path to use for writing name: the existing file of that name in any
// case, else the upper-case name.
std::string PathForWriting(std::string_view name);
// True when a case-insensitive DOS pattern (* and ?) matches a name.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Presence and directory services.  Failures set the error code.
bool FileExists(std::string_view nameOrPattern);
int FileCount(std::string_view pattern);
// The matching names as the system reports them (upper case, NAME.EXT),
// each padded with blanks to 12 characters, in directory order.
std::vector<std::string> ListFiles(std::string_view pattern);
std::int32_t FileSizeByName(std::string_view name);

// Handle-based input and output.  Handles 0..4 belong to the system.
int OpenFile(std::string_view name, int access, int share);
int OpenReadWrite(std::string_view name);
void CloseFile(int handle);
void ReadInto(int handle, std::string& text);
void ReadBlock(int handle, char* buffer, std::int32_t count);
void WriteText(int handle, std::string_view text);
void SeekFile(int handle, std::int32_t position);
std::int32_t FileLength(int handle);
// Closes every handle the program opened (the error handler, hand-over).
void CloseAllFiles();

// Whole-file helpers for the programs' own access.  ReadWholeFile gives
// nothing when the file is missing or unreadable (error code set).
std::optional<std::string> ReadWholeFile(std::string_view name);
// The file found by name, opened for reading (the error code cleared); -1
// with the error code set when it is missing or cannot be opened.
int OpenForReading(std::string_view name);
// Writes a file anew through a temporary file, sync and rename, so that a
// crash leaves either the old or the new content.  The new file keeps the
// mode and group of the one it replaces (see TempFile); a file that could
// not be written in place, or a link, is refused.
bool ReplaceFile(std::string_view name, std::string_view content);
// The first half of ReplaceFile, for a writer of several files: content
// goes into temp (made for name) and the disk starts writing it without
// being waited for; temp.Commit() then syncs and renames.  Writing all files
// before committing the first lets the disk work on them while the program
// builds the next one, and the syncs find most of it written.  False with
// the error code set (temp then holds nothing).
class TempFile;
bool WriteReplacement(TempFile& temp, std::string_view name, std::string_view content);
// Appends bytes under an exclusive lock, creating the file when missing.
bool AppendToFile(std::string_view name, std::string_view content);

// The directory is shared by accounts that do not trust each other, so
// every open for writing, appending or locking goes through here: never
// through a final symbolic link (a link is refused, errno ELOOP, and noted,
// see RefusedLinks), and a new file gets the installation's mode (see
// NewFileMode), at most mode.  path is an on-disk path; flags are those of
// open(2).
// Returns the descriptor or -1 with errno set.
int OpenDataFile(const std::string& path, int flags, unsigned mode = 0666);
// True when the existing file at path (an on-disk path) could be written
// in place by this process, or when there is none yet.  Otherwise false
// with the error code set: a link, a directory or a file without write
// permission for us.  Writers that replace a file by rename check this
// first, so a read-only file stays read-only for every writer.
bool PathWritableInPlace(const std::string& path);
bool WritableInPlace(std::string_view name);
// The links found where a data file should be and left alone, as on-disk
// paths, each once.  The programs name them when they end.
const std::vector<std::string>& RefusedLinks();
void NoteRefusedLink(const std::string& path);
// How a program names a refused link when it ends (UTF-8, one line).
std::string RefusedLinkMessage(const std::string& path);
// A link of that name is not removed (noted, see RefusedLinks).
bool RemoveFile(std::string_view name);
bool RenameFile(std::string_view from, std::string_view to);

// An exclusive or shared lock on a file of the program directory, held
// for the lifetime of the value.  It locks the file that the name refers to
// when the lock is granted, so a writer that replaces the file by rename
// and a reader that opened the old one cannot meet half way.
class FileLock {
 public:
  enum Mode { kShared, kExclusive };
  FileLock(std::string_view name, Mode mode, bool create);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

// Reads all bytes from a descriptor; writes all bytes to one.
bool ReadAll(int fd, std::string& out);
bool WriteAll(int fd, std::string_view data);

}  // namespace services
