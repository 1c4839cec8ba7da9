// The composer's error handler and the appends to the exam files.
#include <string>

#include "bank/linefiles.h"
#include "composer/composer.h"
#include "composer/internal.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/msgbox.h"

namespace composer {

namespace {

// A file that is in use or refused: 55 (already open), 70 (write
// protected), 75 (access denied), and this system's locking and sharing
// conflicts, which are what "already open" means here.
bool InUseOrRefused(int code) {
  return code == 55 || code == 70 || code == services::kAccessDenied || code == services::kLockingConflict ||
         code == services::kSharingConflict;
}

std::string NumberWithBlanks(int n) { return services::NumberText(n) + " "; }

// The box borrows the shared display config: its three attributes become 79 for the message and go
// back to 112, the value RunComposer gives them. They are set, not saved, so a new menu colour
// there must be repeated here.
void ShowErrorBox(int code) {
  auto& config = console::Config();
  config.barAttr = config.boxAttr = config.itemAttr = 79;
  console::Locate(InUseOrRefused(code) ? 3 : 10, 1);
  const std::string text = "Beliebige Taste drücken... "_cp;
  toolkit::MSGBOX(text, static_cast<int>(text.size()), config);
  WaitAnyKey();
  toolkit::MSGBOX("", static_cast<int>(text.size()), config);
  config.barAttr = config.boxAttr = config.itemAttr = 112;
}

}  // namespace

void HandleFileError(int code, int operation) {
  if (code == 0) code = services::kUndefinedError;
  // Only AppendExamNumber sets this flag, so the same failed read ends the program at once before
  // the first append, but shows the box after it.
  if (!State().handlerInstalled) {
    // No handler yet: the failure ends the program.
    services::CloseAllFiles();
    console::SetExitMessage("KLAUSUR: " + services::ErrorText(code) + " (" + std::to_string(code) + ")");
    throw console::ProgramExit{console::kExitRefused};
  }
  ShowErrorBox(code);
  services::CloseAllFiles();
  bool append = operation == kOpAppendExam || operation == kOpAppendReview;
  // Code 70 during operation 5 returns here, and the question stays unmarked; code 70 with
  // kOpOther goes on to the fatal report.
  if (append && InUseOrRefused(code)) return;
  if (code == services::kFileNotFound) throw BackToMainScreen{};
  std::string report = "ErrorCode: " + NumberWithBlanks(code) + " / " + NumberWithBlanks(operation) + " KLAUSUR.EXE";
  Write(report, 24, 1, 7);
  console::SetExitMessage(report);
  throw console::ProgramExit{console::kExitRefused};
}

// Does not look at handlerInstalled, so a refusal leads back to the main screen even before the
// first append.
void RefuseUnchanged(std::string_view what, int code) {
  if (code == 0) code = services::kUndefinedError;
  services::CloseAllFiles();
  const std::string failure = " " + std::string(what) + " (" + services::ErrorText(code) + "). ";
  const std::string unchanged = " NICHTS WURDE VERÄNDERT - BELIEBIGE TASTE DRÜCKEN... "_cp;
  // Text starts in column 2, so cutting it to kColumns - 2 characters keeps a long error text off
  // the last column.
  Write(failure.substr(0, console::kColumns - 2), 22, 2, 79);
  Write(unchanged, 23, 2, 79);
  WaitAnyKey();
  throw BackToMainScreen{};
}

bool AppendExamNumber(const char* file, int n, int operation) {
  // Set before the attempt, so that even a first append that fails can be skipped instead of
  // ending the program.
  State().handlerInstalled = true;
  if (services::AppendToFile(file, bank::ExamLine(n))) return true;
  // Comes back only for a skipped append; other failures leave by exception, so false never stands
  // for them.
  HandleFileError(services::LastErrorCode(), operation);
  return false;
}

}  // namespace composer
