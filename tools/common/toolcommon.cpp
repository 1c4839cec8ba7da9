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
  for (const char* file : {bank::kQuestionFile, bank::kHelpFile, bank::kTopicFile, bank::kQuestionBackupFile,
                           bank::kHelpBackupFile})
    if (!services::WritableInPlace(file)) throw services::FileError{services::LastErrorCode()};
}

bank::SwapResult WriteAndSwapBank(const std::vector<bank::SwapFile>& files, const std::vector<std::string_view>& contents) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i < contents.size() && WriteCompleteFile(files[i].newFile, contents[i])) continue;
    const int code = services::LastErrorCode();
    bank::RemoveNewBankFiles(files);
    services::SetErrorCode(code);
    return bank::SwapResult::kUnchanged;
  }
  return bank::SwapBank(files);
}

}  // namespace tools
