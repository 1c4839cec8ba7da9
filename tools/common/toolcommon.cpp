#include "tools/common/toolcommon.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "console/console.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/tempfile.h"

namespace tools {

namespace {
constexpr const char* kQuestionBackup = "FRAGEN.ALT";
constexpr const char* kHelpBackup = "HELP.ALT";
}  // namespace

std::string Repeat(std::string_view text, int count) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

void WaitForAnyKey() {
  while (console::PollKey().empty()) {
  }
}

void ShowBackground(std::string_view imageFile) {
  console::ScreenImage image;
  if (console::LoadScreenImage(imageFile, image) != console::ImageLoad::kOk) {
    console::ClearScreen();
    return;
  }
  console::RestoreFromImage(1, 1, console::kRows, console::kColumns, console::kColumns, image.data(), 0);
}

bool WriteCompleteFile(std::string_view name, std::string_view content) {
  services::SetErrorCode(0);
  std::string path = services::PathForWriting(name);
  // Made anew and for the tool alone (0600) until it takes the place and
  // the mode of a bank file: a file of that name that is already there,
  // planted or left over, is not written into.
  int fd = services::OpenDataFile(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) {
    services::SetErrorCode(services::CodeFromErrno(errno));
    return false;
  }
  bool ok = services::WriteAll(fd, content) && ::fsync(fd) == 0;
  int err = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(path.c_str());
    services::SetErrorCode(err == ENOSPC ? services::kDiskFull : services::CodeFromErrno(err));
  }
  return ok;
}

void RequireWritableBank() {
  for (const char* file : {bank::kQuestionFile, bank::kHelpFile, bank::kTopicFile, kQuestionBackup, kHelpBackup})
    if (!services::WritableInPlace(file)) throw services::FileError{services::LastErrorCode()};
}

namespace {

// Keeps the current bank file as the backup: a second name for the same
// file, so the bank name stays valid until the new file replaces it.  Where
// the file system has no links the file is renamed (the bank name is then
// missing only until the rename that follows).
void KeepAsBackup(std::string_view bankFile, std::string_view backupFile) {
  if (services::FileExists(backupFile)) services::RemoveFile(backupFile);
  auto current = services::FindFile(bankFile);
  if (!current) return;
  std::string backup = services::PathForWriting(backupFile);
  if (::link(current->c_str(), backup.c_str()) != 0) services::RenameFile(bankFile, backupFile);
}

void RenameInto(std::string_view newFile, std::string_view bankFile) {
  auto source = services::FindFile(newFile);
  if (!source) return;
  std::string target = services::PathForWriting(bankFile);
  // The new bank file takes the mode and group of the one it replaces.
  int fd = services::OpenDataFile(*source, O_RDONLY);
  if (fd < 0) return;
  bool ok = services::TakeModeOf(fd, target);
  ::close(fd);
  if (ok) ::rename(source->c_str(), target.c_str());
}

void SyncDirectory() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void SwapInBank(std::string_view newQuestionFile, std::string_view newHelpFile) {
  KeepAsBackup(bank::kQuestionFile, kQuestionBackup);
  KeepAsBackup(bank::kHelpFile, kHelpBackup);
  SyncDirectory();
  RenameInto(newQuestionFile, bank::kQuestionFile);
  RenameInto(newHelpFile, bank::kHelpFile);
  SyncDirectory();
}

}  // namespace tools
