#include "bank/bankswap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <sstream>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "services/tempfile.h"

namespace bank {

namespace {

constexpr const char* kEndLine = "ENDE";
constexpr const char* kNoBackup = "-";

// The swap as recorded: its files and whether each bank file was there when
// the swap was decided (a bank file missing later has then already been
// renamed to its backup).
struct SwapPlan {
  std::vector<SwapFile> files;
  std::vector<bool> present;
};

void SyncDirectory() {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool OneOf(std::string_view name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* n) { return services::SameName(name, n); });
}

std::string RecordText(const SwapPlan& plan) {
  std::string text;
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const SwapFile& f = plan.files[i];
    text += f.bankFile + " " + f.newFile + " " + (f.backupFile.empty() ? kNoBackup : f.backupFile) + " " +
            (plan.present[i] ? "1" : "0") + "\r\n";
  }
  return text + kEndLine + "\r\n";
}

// The plan of a complete record whose every name is one a swap may use.
std::optional<SwapPlan> ParseRecord(const std::string& text) {
  SwapPlan plan;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kEndLine) return plan.files.empty() ? std::nullopt : std::optional<SwapPlan>(plan);
    std::istringstream fields(line);
    SwapFile f;
    std::string present, surplus;
    if (!(fields >> f.bankFile >> f.newFile >> f.backupFile >> present) || (fields >> surplus)) return std::nullopt;
    if (f.backupFile == kNoBackup) f.backupFile.clear();
    const bool known = OneOf(f.bankFile, {kQuestionFile, kHelpFile, kTopicFile}) &&
                       OneOf(f.newFile, {kImportQuestionFile, kImportHelpFile, kImportTopicFile, kLinkQuestionFile,
                                         kLinkHelpFile, kLinkTopicFile}) &&
                       (f.backupFile.empty() || OneOf(f.backupFile, {kQuestionBackupFile, kHelpBackupFile})) &&
                       (present == "0" || present == "1");
    if (!known) return std::nullopt;
    plan.files.push_back(f);
    plan.present.push_back(present == "1");
  }
  return std::nullopt;  // no end line: the record was not written completely
}

// Keeps the bank file as its backup: a second name of the same file, so the
// bank name stays valid until the new file replaces it.  Where the file
// system has no links the file is renamed (the bank name is then missing
// until the rename that follows).
bool KeepAsBackup(const SwapFile& f, bool wasPresent) {
  auto current = services::FindFile(f.bankFile);
  if (!current) {
    // Renamed to the backup already, or there was no bank file to keep:
    // then the older backup goes, as the new bank has no previous one.
    if (!wasPresent && services::FileExists(f.backupFile)) return services::RemoveFile(f.backupFile);
    return true;
  }
  if (services::FileExists(f.backupFile) && !services::RemoveFile(f.backupFile)) return false;
  if (::link(current->c_str(), services::PathForWriting(f.backupFile).c_str()) == 0) return true;
  return services::RenameFile(f.bankFile, f.backupFile);
}

// The new file takes the mode and group of the file it replaces (of its
// backup when the bank file was renamed there).  False with the error code
// set when that file is a link or no regular file: nothing is renamed over
// it.
bool TakeModeAndGroup(const SwapFile& f) {
  auto model = services::FindFile(f.bankFile);
  if (!model && !f.backupFile.empty()) model = services::FindFile(f.backupFile);
  auto path = services::FindFile(f.newFile);
  if (!path) return false;
  int fd = services::OpenDataFile(*path, O_RDONLY);
  bool ok = fd >= 0 && services::TakeModeOf(fd, model.value_or(services::PathForWriting(f.bankFile)));
  const int err = errno;
  if (fd >= 0) ::close(fd);
  if (!ok) services::SetErrorCode(services::CodeFromErrno(err));
  return ok;
}


// Makes the renames of a decided swap that are still to be made.  A new file
// that is gone has been renamed into place already, so running this again
// after an interruption only finishes what is left.
SwapResult RollForward(const SwapPlan& plan) {
  std::vector<bool> pending;
  for (const SwapFile& f : plan.files) pending.push_back(services::FileExists(f.newFile));
  const bool untouched = std::all_of(pending.begin(), pending.end(), [](bool p) { return p; });
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const SwapFile& f = plan.files[i];
    if (!pending[i] || f.backupFile.empty() || KeepAsBackup(f, plan.present[i])) continue;
    if (!untouched) return SwapResult::kUnfinished;
    // Without its backup the previous bank would be lost: no swap.
    const int code = services::LastErrorCode();
    RemoveNewBankFiles(plan.files);
    services::SetErrorCode(code);
    return SwapResult::kUnchanged;
  }
  SyncDirectory();
  for (std::size_t i = 0; i < plan.files.size(); ++i) {
    const SwapFile& f = plan.files[i];
    if (!pending[i]) continue;
    if (!TakeModeAndGroup(f) || !services::RenameFile(f.newFile, f.bankFile)) return SwapResult::kUnfinished;
  }
  SyncDirectory();
  return SwapResult::kDone;
}

bool ReadRecord(const services::FileLock& record, std::string& text) {
  return ::lseek(record.Fd(), 0, SEEK_SET) == 0 && services::ReadAll(record.Fd(), text);
}

// Follows the record held under the lock, and removes it unless a rename
// is left to do.  An empty record is one whose swap ended before writing it;
// one that is incomplete or names foreign files decided nothing.
bool FinishRecordedSwap(const std::string& text) {
  std::optional<SwapPlan> plan = text.empty() ? std::nullopt : ParseRecord(text);
  if (plan && RollForward(*plan) == SwapResult::kUnfinished) return false;
  const int code = services::LastErrorCode();
  services::RemoveFile(kSwapRecordFile);
  SyncDirectory();
  services::SetErrorCode(code);
  return true;
}

// The record locked and empty for a new swap; a swap left in it by a
// program that ended in the middle of it is finished first.
std::unique_ptr<services::FileLock> LockEmptyRecord() {
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto lock = std::make_unique<services::FileLock>(kSwapRecordFile, services::FileLock::kExclusive, true);
    std::string text;
    if (!lock->Held() || !ReadRecord(*lock, text)) return nullptr;
    if (text.empty()) return lock;
    if (!FinishRecordedSwap(text)) return nullptr;
  }
  services::SetErrorCode(services::kLockingConflict);
  return nullptr;
}

}  // namespace

std::vector<SwapFile> BankSwapFiles(std::string_view questionFile, std::string_view helpFile,
                                    std::string_view topicFile) {
  std::vector<SwapFile> files = {{kQuestionFile, std::string(questionFile), kQuestionBackupFile},
                                 {kHelpFile, std::string(helpFile), kHelpBackupFile}};
  if (!topicFile.empty()) files.push_back({kTopicFile, std::string(topicFile), ""});
  return files;
}

void RemoveNewBankFiles(const std::vector<SwapFile>& files) {
  for (const SwapFile& f : files)
    if (services::FileExists(f.newFile)) services::RemoveFile(f.newFile);
}

SwapResult SwapBank(const std::vector<SwapFile>& files) {
  services::SetErrorCode(0);
  // The record is written into the locked file itself, not replaced by a
  // rename: a program starting meanwhile waits for the lock and then finds
  // the swap finished and the record gone.
  std::unique_ptr<services::FileLock> record = LockEmptyRecord();
  if (!record) {
    const int code = services::LastErrorCode();
    RemoveNewBankFiles(files);
    services::SetErrorCode(code ? code : services::kLockingConflict);
    return SwapResult::kUnchanged;
  }
  SwapPlan plan;
  for (const SwapFile& f : files) {
    if (!services::FileExists(f.newFile)) continue;
    plan.files.push_back(f);
    plan.present.push_back(services::FileExists(f.bankFile));
  }
  if (plan.files.empty()) {
    services::RemoveFile(kSwapRecordFile);
    return SwapResult::kDone;
  }
  const std::string text = RecordText(plan);
  if (!services::WriteAll(record->Fd(), text) || ::fsync(record->Fd()) != 0) {
    const int code = services::CodeFromErrno(errno);
    services::RemoveFile(kSwapRecordFile);
    RemoveNewBankFiles(files);
    services::SetErrorCode(code);
    return SwapResult::kUnchanged;
  }
  SyncDirectory();
  // The swap is decided.
  const SwapResult outcome = RollForward(plan);
  if (outcome == SwapResult::kUnfinished) return outcome;
  const int code = services::LastErrorCode();
  services::RemoveFile(kSwapRecordFile);
  SyncDirectory();
  services::SetErrorCode(code);
  return outcome;
}

void CompleteBankSwap() {
  if (!services::FileExists(kSwapRecordFile)) return;
  services::FileLock lock(kSwapRecordFile, services::FileLock::kExclusive, false);
  std::string text;
  if (lock.Held() && ReadRecord(lock, text)) FinishRecordedSwap(text);
}

}  // namespace bank
