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

// A new file of a bank being written under a temporary name of the tool.
struct NewFile {
  std::string path;
  int fd = -1;
};

int WriteErrorCode(int err) { return err == ENOSPC ? services::kDiskFull : services::CodeFromErrno(err); }

void CloseNewFile(NewFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

// Gives the file up: closed and removed, the error code set from err.
bool FailNewFile(NewFile& file, int err) {
  CloseNewFile(file);
  ::unlink(file.path.c_str());
  services::SetErrorCode(WriteErrorCode(err));
  return false;
}

// Makes the file and writes content into it; the disk starts writing it at
// once, FinishNewFile syncs it.
bool StartNewFile(std::string_view name, std::string_view content, NewFile& file) {
  services::SetErrorCode(0);
  file.path = services::PathForWriting(name);
  // Made anew and for the tool alone (0600) until it takes the place and
  // the mode of a bank file: a file of that name that is already there,
  // planted or left over, is not written into.
  file.fd = services::OpenDataFile(file.path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (file.fd < 0) {
    services::SetErrorCode(services::CodeFromErrno(errno));
    return false;
  }
  if (!services::WriteAll(file.fd, content)) return FailNewFile(file, errno);
  ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

bool FinishNewFile(NewFile& file) {
  if (::fsync(file.fd) != 0) return FailNewFile(file, errno);
  const int fd = file.fd;
  file.fd = -1;
  return ::close(fd) == 0 || FailNewFile(file, errno);
}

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

void RequireWritableBank() {
  for (const char* file : {bank::kQuestionFile, bank::kHelpFile, bank::kTopicFile, bank::kQuestionBackupFile,
                           bank::kHelpBackupFile})
    if (!services::WritableInPlace(file)) throw services::FileError{services::LastErrorCode()};
}

bank::SwapResult WriteAndSwapBank(const std::vector<bank::SwapFile>& files, const std::vector<std::string_view>& contents) {
  // Every file is written before the first is synced: the disk works on
  // all of them at once, and each sync waits only for what is left of its
  // file.  The swap record follows only when all of them are on disk.
  std::vector<NewFile> written(files.size());
  bool ok = contents.size() >= files.size();
  for (std::size_t i = 0; ok && i < files.size(); ++i) ok = StartNewFile(files[i].newFile, contents[i], written[i]);
  for (NewFile& file : written) ok = ok ? FinishNewFile(file) : (CloseNewFile(file), false);
  if (!ok) {
    const int code = services::LastErrorCode();
    bank::RemoveNewBankFiles(files);
    services::SetErrorCode(code);
    return bank::SwapResult::kUnchanged;
  }
  return bank::SwapBank(files);
}

}  // namespace tools
