// Temporary files of the suite.  A writer that replaces a file builds the
// new content in a temporary file beside it and renames that over the old
// one.  The directory is shared by several accounts, so the temporary file
// is made exclusively under an unpredictable name, readable by its writer
// alone until it takes its final mode, and it is locked for as long as its
// writer works on it: a temporary file whose lock is free has lost its
// writer and is removed by the next program that starts.
//
// Name: the target's name, ".sapi-", the writer's pid, "-", its host name
// (letters and digits), "-" and six random characters, for example
// "MASTER.DAX.sapi-4711-schule-Zq3xT0".
#pragma once
#include <string>
#include <string_view>

namespace services {

class TempFile {
 public:
  TempFile() = default;
  // A file that was not committed is removed.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Makes the temporary file for targetPath (an on-disk path as
  // PathForWriting gives it) with mode 0600.  Refuses a target that is a
  // link or that could not be written in place.  False with the error code
  // set.
  bool Create(const std::string& targetPath);
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Puts the written content in place: it takes the mode and group of the
  // file it replaces (the owner too where this process may set it; a group
  // it cannot carry gets no access), a new file the installation's mode
  // (see NewFileMode) and the group the directory gives; then sync and
  // rename.  False with the error code set; the temporary file is gone
  // either way.
  bool Commit();
  // As Commit, but without the sync: for a file that is made from other
  // data and can be made again at any time (an export).  Readers see the
  // old file or the whole new one; only a power failure right after may
  // lose the new content.
  bool CommitUnsynced();
  // Removes the temporary file (nothing when none is open).
  void Discard();

 private:
  bool Finish(bool sync);

  int fd_ = -1;
  std::string path_;
  std::string target_;
};

// Gives the file open at fd the mode and group of the file at targetPath
// (an on-disk path) that it is about to replace by rename, as Commit does.
// False with errno set when the target is a link (noted, see RefusedLinks)
// or no regular file.
bool TakeModeOf(int fd, const std::string& targetPath);

// The target's on-disk name when name is the name of one of the suite's
// temporary files, else empty.  writerPid and writerHost are set from the
// name.  Names of the older form "TARGET.tmp-<pid>" count too (host empty).
std::string TempFileTarget(std::string_view name, long& writerPid, std::string& writerHost);

// Removes the temporary files in the current directory whose writers are
// gone, each under a lock on the file it was meant to replace.  Returns how
// many were removed.
int RemoveStaleTempFiles();

}  // namespace services
