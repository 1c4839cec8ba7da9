#include "exchange/exportfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "services/errors.h"
#include "services/files.h"

namespace exchange {

namespace {

// True when the file at path begins with mark.  Only the mark is read: a
// long export need not be read again to be replaced.  A link is not taken
// for an export's file.
bool BeginsWith(const std::string& path, std::string_view mark) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  std::string start(mark.size(), '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    const ssize_t n = ::pread(fd, start.data() + got, start.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got == mark.size() && start == mark;
}

}  // namespace

WriteOutcome ExportFile::Open(std::string_view name, std::string_view mark, bool overwrite) {
  services::SetErrorCode(0);
  if (!overwrite) {
    if (const std::optional<std::string> existing = services::FindFile(name); existing && !BeginsWith(*existing, mark))
      return WriteOutcome::kForeignFile;
  }
  return temp_.Create(services::PathForWriting(name)) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

bool ExportFile::Write(std::string_view piece) {
  if (services::WriteAll(temp_.Fd(), piece)) return true;
  services::SetErrorCode(services::CodeFromErrno(errno));
  return false;
}

WriteOutcome ExportFile::Commit() { return temp_.CommitUnsynced() ? WriteOutcome::kWritten : WriteOutcome::kFailed; }

WriteOutcome WriteExportFile(std::string_view name, std::string_view content, std::string_view mark, bool overwrite) {
  ExportFile file;
  const WriteOutcome opened = file.Open(name, mark, overwrite);
  if (opened != WriteOutcome::kWritten) return opened;
  return file.Write(content) ? file.Commit() : WriteOutcome::kFailed;
}

}  // namespace exchange
