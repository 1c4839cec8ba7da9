#include "bank/bankwriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "services/errors.h"
#include "services/files.h"

namespace bank {

std::optional<std::string> UnwritableBankFile() {
  for (const char* file : {kQuestionFile, kHelpFile, kTopicFile, kQuestionBackupFile, kHelpBackupFile})
    if (!services::WritableInPlace(file)) return file;
  return std::nullopt;
}

void RequireWritableBank() {
  if (UnwritableBankFile()) throw services::FileError{services::LastErrorCode()};
}

BankWriter::BankWriter(std::vector<SwapFile> files) : files_(std::move(files)), written_(files_.size()) {}

BankWriter::~BankWriter() { Discard(); }

bool BankWriter::Append(std::size_t file, std::string_view bytes) {
  if (failed_) return false;
  Written& w = written_.at(file);
  if (w.fd < 0) {
    services::SetErrorCode(0);
    w.path = services::PathForWriting(files_[file].newFile);
    // Made anew and for the tool alone (0600) until it takes the place and
    // the mode of a bank file: a file of that name that is already there,
    // planted or left over, is not written into.
    w.fd = services::OpenDataFile(w.path, O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (w.fd < 0) return Fail(errno);
  }
  if (!services::WriteAll(w.fd, bytes)) return Fail(errno);
  // Only a start, not waited for: the sync before the swap makes it durable.
  ::sync_file_range(w.fd, static_cast<off_t>(w.size), static_cast<off_t>(bytes.size()), SYNC_FILE_RANGE_WRITE);
  w.size += bytes.size();
  return true;
}

SwapResult BankWriter::SyncAndSwap() {
  // A file that got no bytes is still made: it replaces its bank file.
  for (std::size_t i = 0; i < written_.size(); ++i)
    if (written_[i].fd < 0) Append(i, {});
  for (Written& w : written_) {
    if (failed_) break;
    if (::fsync(w.fd) != 0) {
      Fail(errno);
      break;
    }
    const int fd = w.fd;
    w.fd = -1;
    if (::close(fd) != 0) Fail(errno);
  }
  if (failed_) {
    Discard();
    services::SetErrorCode(code_);
    return SwapResult::kUnchanged;
  }
  swapped_ = true;  // from here on the files belong to the swap
  return SwapBank(files_);
}

void BankWriter::Discard() {
  for (Written& w : written_) {
    if (w.fd >= 0) ::close(w.fd);
    w.fd = -1;
  }
  if (swapped_) return;
  const int code = services::LastErrorCode();
  RemoveNewBankFiles(files_);
  services::SetErrorCode(code);
}

bool BankWriter::Fail(int err) {
  failed_ = true;
  code_ = services::CodeFromErrno(err);
  services::SetErrorCode(code_);
  return false;
}

SwapResult WriteAndSwapBank(const std::vector<SwapFile>& files, const std::vector<std::string_view>& contents) {
  BankWriter writer(files);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (i >= contents.size() || !writer.Append(i, contents[i])) {
      writer.Discard();  // keeps the error code
      return SwapResult::kUnchanged;
    }
  return writer.SyncAndSwap();
}

}  // namespace bank
