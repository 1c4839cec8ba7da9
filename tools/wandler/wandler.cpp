#include "tools/wandler/wandler.h"

#include <optional>

#include "bank/bankwriter.h"
#include "bank/linefiles.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/handover.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/largefile.h"
#include "services/strings.h"
#include "tools/common/toolcommon.h"

namespace wandler {

namespace {

using console::PrintAt;
using tools::Repeat;

// Which step an error interrupted; the check of a file names the usual
// cause, a gap in the numbering of the files.
// What the error trap is to say: a file error of the general work, one
// while the files were checked, or nothing more (the screen already says
// what became of the bank).
enum class ErrorContext { kGeneral, kChecking, kTold };

void Bell() { console::PrintText(std::string(1, '\a'), false); }

void DrawOpeningScreen() {
  // The screen is not cleared: rows 22..25 keep what was there until the
  // program writes over them.
  console::DrawBox(2, 1, 21, 80, 1, 15);
  PrintAt(Repeat("█"_cp, 80), 1, 1, 4);
  PrintAt(" │ VON ASCII NACH DAX │ "_cp, 1, 28, 79);
  PrintAt(" │ SAPIENTRON "_cp, 1, 67, 79);
  for (int row = 3; row <= 20; ++row) PrintAt(Repeat("█"_cp, 78), row, 2, 0);
  console::SaveScreen(1);
  console::DrawBox(21, 5, 25, 75, 1, 79);
  for (int row = 22; row <= 24; ++row) PrintAt(Repeat("█"_cp, 69), row, 6, 4);
  PrintAt(" BIS ZU 16 DATEIEN (THEMA1, THEMA2, THEMA3, USW.) WERDEN GELINKT ! ", 22, 6, 79);
  PrintAt("   'FRAGEN.DAX' UND 'HELP.DAX' ERHALTEN DIE EXTENSION '.ALT'.      ", 23, 6, 79);
  PrintAt(" LINKEN = [RETURN]                                 ABBRUCH = [ESC] ", 24, 6, 79);
  console::ShowCursor(false);
}

// Enter starts the import (true); Esc leaves (false).
bool AskToStart() {
  for (;;) {
    std::string k = console::PollKey();
    if (k == "\r") return true;
    if (k == "\x1b") return false;
  }
}

class ScreenProgress : public ImportProgress {
 public:
  void StartFile(int) override {
    PrintAt(Repeat("┼"_cp, 160), 23, 1, 1);
    PrintAt(" BITTE WARTEN ! DIE THEMENBEREICHE WERDEN ZUSAMMENGEFÜGT... "_cp, 25, 11, 79);
    PrintAt(" BITTE WARTEN !", 25, 11, 207);
  }
  void BeforeLine(int file, int recordCounter) override {
    // The line changes only with the file or the counter.
    if (file == shownFile_ && recordCounter == shownCounter_) return;
    shownFile_ = file;
    shownCounter_ = recordCounter;
    PrintAt(" BEARBEITET WIRD: '" + bank::ExchangeFileStem(file) + ".ASC'   DATENSATZ:" +
                services::NumberText(recordCounter) + "  ",
            21, 18, 31);
  }

 private:
  int shownFile_ = 0, shownCounter_ = -1;
};

// What the first line of a file without record start holds, cut to the
// screen.
std::string FirstLineText(std::string_view content) {
  LineCursor lines(content);
  std::string_view first;
  if (!lines.Next(first)) return "         DIE DATEI IST LEER.";
  const std::string text = "         ZEILE 1 LAUTET: '" + std::string(first.substr(0, 40)) + "'";
  return first.size() > 40 ? text + " ..." : text;
}

// Where the control lines of a file go wrong, for the line above the
// control-character message (at most 72 characters).
std::string ControlFaultText(const bank::ControlFault& fault) {
  const std::string line = services::NumberText(fault.line);
  const std::string expected = "ERWARTET '" + fault.expected + "'";
  if (fault.endOfFileMark)
    return " ZEILE" + line + ": ZEICHEN 26 (STRG+Z) BEENDET DIE DATEI, " + expected + " ";
  const std::string before =
      fault.previousLine > 0 ? " (NACH '" + fault.previous + "' IN ZEILE" + services::NumberText(fault.previousLine) + ")"
                             : std::string();
  if (fault.found.empty()) return " DATEIENDE NACH ZEILE" + line + ": " + expected + before + " ";
  return " ZEILE" + line + ": '" + fault.found + "' GEFUNDEN, " + expected + before + " ";
}

// The check of every file before anything changes.  Returns the contents
// of the files that passed, in order; a failing file ends the program.
std::vector<services::FileBytes> CheckFiles(int fileCount, ErrorContext& context) {
  std::vector<services::FileBytes> contents;
  int passed = 0;
  for (int k = 1; k <= fileCount; ++k) {
    const std::string name = bank::ExchangeFileName(k);
    context = ErrorContext::kChecking;
    std::optional<services::FileBytes> bytes = services::ReadLargeFile(name);
    if (!bytes) throw services::FileError{services::LastErrorCode()};
    const std::string_view content = bytes->View();
    bank::FileCheck check = CheckExchangeText(content);
    if (check.result == bank::FileCheckResult::kNoRecordStart) {
      PrintAt("FEHLER ! DER DATENSATZANFANG IST NICHT KORREKT. PRÜFEN SIE BITTE DIE DATEI "_cp, 12, 5, 15);
      PrintAt("         '" + name + "' UND SETZEN DAS ZEICHEN '#' AN DIE 1.STELLE !", 13, 5, 15);
      PrintAt(FirstLineText(content), 15, 5, 15);
      tools::WaitForAnyKey();
      console::ClearScreen();
      console::StartKonfig();
    }
    PrintAt(Repeat("┼"_cp, 80), 22, 1, 1);
    PrintAt(" DIE STEUERZEICHEN WERDEN GEPRÜFT...  "_cp, 23, 16, 15);
    PrintAt(name + " ", 23, 54, 143);
    if (check.result == bank::FileCheckResult::kControlMismatch) {
      PrintAt(Repeat("┼"_cp, 160), 23, 1, 1);
      PrintAt(ControlFaultText(bank::LocateControlFault(content)), 24, 5, 79);
      PrintAt(" STEUERZEICHEN-FEHLER IN DATEI: '" + name + "'          - TASTE DRÜCKEN - "_cp, 25, 5, 79);
      PrintAt("- TASTE DRÜCKEN -"_cp, 25, 59, 207);
      Bell();
      tools::WaitForAnyKey();
      console::ClearScreen();
      console::StartKonfig();
    }
    ++passed;
    console::Locate(passed + 3, 5);
    console::PrintText("STEUERZEICHEN - O.K.   '" + name + "'" + " ENTHÄLT "_cp +
                           services::NumberText(check.records()) + " " +
                           (check.records() == 1 ? "DATENSATZ"_cp : "DATENSÄTZE"_cp),
                       true);
    contents.push_back(std::move(*bytes));
  }
  context = ErrorContext::kGeneral;
  return contents;
}

void ShowParameterError(const ImportedBank& imported) {
  const std::string message = " ACHTUNG! ANZAHL DER SATZPARAMETER STIMMT NICHT. DATEI: " +
                              bank::ExchangeFileStem(imported.errorFile) + ".ASC   ZEILE:" +
                              services::NumberText(imported.errorLine);
  Bell();
  PrintAt(Repeat("█"_cp, 80), 23, 1, 1);
  PrintAt(message, 23, 1, 159);
  // The program stops without waiting for a key, and the terminal is given
  // back at once: the file and line to repair must still be readable there
  // (on one line of the terminal, so without the leading blank).
  console::SetExitMessage(message.substr(1));
}

// The new bank, and the new topic table unless there is none to rewrite
// (files 0, 1 and 2 of the swap).
std::vector<bank::SwapFile> NewBankFiles(bool withTopicTable) {
  return bank::BankSwapFiles(kNewQuestionFile, kNewHelpFile, withTopicTable ? kNewTopicFile : "");
}
constexpr std::size_t kQuestionsOfTheSwap = 0, kHelpOfTheSwap = 1, kTopicTableOfTheSwap = 2;

// A failure of the import on the screen (rows 12 and 13, each cut to the
// screen) and on the terminal afterwards: what went wrong, then what became
// of the bank.
void ShowRefusal(const std::string& failure, const std::string& bankState, int code) {
  PrintAt(failure.substr(0, 70), 12, 10, 207);
  PrintAt(bankState.substr(0, 70), 13, 10, 207);
  console::SetExitMessage("WANDLER: " + services::ErrorText(code) + "." + failure.substr(0, failure.size() - 1) +
                          bankState.substr(0, bankState.size() - 1));
}

// The new bank could not be written (a full disk), or a rename of the swap
// failed (the swap record stays, and the next start of a program finishes
// it): said on the screen and on the terminal afterwards, with what became
// of the bank.
void ShowSwapFailure(bank::SwapResult swap, int code) {
  std::string failure, bankState;
  if (swap == bank::SwapResult::kUnfinished) {
    failure = " ACHTUNG ! DIE NEUE FRAGENBANK IST NOCH NICHT GANZ EINGESETZT. ";
    bankState = " DER NÄCHSTE PROGRAMMSTART SETZT SIE FERTIG EIN. "_cp;
  } else {
    failure = code == services::kDiskFull ? " ACHTUNG ! DER DATENTRÄGER IST VOLL - DIE NEUE FRAGENBANK FEHLT. "_cp
                                          : " ACHTUNG ! DIE NEUE FRAGENBANK KONNTE NICHT GESCHRIEBEN WERDEN. "_cp;
    bankState = " DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. "_cp;
  }
  ShowRefusal(failure, bankState, code);
}

// A bank file the import may not replace (read-only, a link, another
// account's file): named with the reason before anything changed.
void ShowUnwritableBank(const std::string& file, int code) {
  ShowRefusal(" ACHTUNG ! " + file + " DARF NICHT ERSETZT WERDEN (" + services::ErrorText(code) + "). ",
              " DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. "_cp, code);
}

bool TopicTablePresent() {
  return services::FileExists(bank::kTopicFile) && services::FileSizeByName(bank::kTopicFile) > 0;
}

// The writer of the new bank (the rewritten topic table too when withTable)
// got the records of the import; adds the topic table and puts the new bank
// in place.  Without a topic table the bank alone is put in place, then the
// message.
void PutBankInPlace(const ImportedBank& imported, int fileCount, bool withTable, bank::BankWriter& newBank,
                    ErrorContext& context) {
  if (auto file = bank::UnwritableBankFile()) {
    const int code = services::LastErrorCode();
    ShowUnwritableBank(*file, code);
    context = ErrorContext::kTold;
    throw services::FileError{code};
  }
  PrintAt(Repeat("┼"_cp, 80), 23, 1, 1);
  if (withTable) {
    std::optional<std::string> current = services::ReadWholeFile(bank::kTopicFile);
    if (!current) throw services::FileError{services::LastErrorCode()};
    newBank.Append(kTopicTableOfTheSwap, NewTopicTable(*current, fileCount, imported));
  }
  const bank::SwapResult swap = newBank.SyncAndSwap();
  if (swap != bank::SwapResult::kDone) {
    const int code = services::LastErrorCode();
    ShowSwapFailure(swap, code);
    context = ErrorContext::kTold;
    throw services::FileError{code};
  }
  if (!withTable) {
    console::SaveScreen(2);
    PrintAt(" Es wurde keine Themenauswahl installiert... ", 23, 18, 79);
    tools::WaitForAnyKey();
    console::StartKonfig();
  }
  console::ShowCursor(false);
}

// The error trap: a file that could not be read while the files were
// checked (a gap in their numbering), a bank that may not be replaced or a
// new bank that could not be put in place (said already), or any other
// file error.  Nothing of the bank has changed, or the next start finishes
// the swap; the program stops without konfig.
int Trap(ErrorContext context, int code) {
  if (context == ErrorContext::kChecking)
    PrintAt(" ACHTUNG ! DIE *.ASC DATEIEN SIND NICHT FORTLAUFEND NUMMERIERT... ", 12, 10, 207);
  else if (context == ErrorContext::kGeneral)
    ShowRefusal(" ACHTUNG ! DER IMPORT IST FEHLGESCHLAGEN (" + services::ErrorText(code) + "). ",
                " DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. "_cp, code);
  tools::WaitForAnyKey();
  console::ClearScreen();
  console::SetColour(7, 0);
  return console::kExitRefused;
}

}  // namespace

int RunWandler() {
  DrawOpeningScreen();
  if (!AskToStart()) console::StartKonfig();
  console::RestoreScreen(1);
  PrintAt(" BITTE WARTEN... ", 21, 32, 79);
  ErrorContext context = ErrorContext::kGeneral;
  try {
    int fileCount = 0;
    for (int k = 1; k <= bank::kMaxExchangeFiles; ++k)
      if (services::FileExists(bank::ExchangeFileName(k))) ++fileCount;
    const std::vector<services::FileBytes> files = CheckFiles(fileCount, context);
    std::vector<std::string_view> contents;
    for (const services::FileBytes& file : files) contents.push_back(file.View());
    // Nothing has changed on disk up to here.
    if (fileCount == 0) {
      console::ClearScreen();
      console::StartKonfig();
    }
    bank::RemoveNewBankFiles(NewBankFiles(true));
    // The new bank goes to disk file by file during the import, under the
    // tool's names; the bank itself changes only with the swap.
    const bool withTable = TopicTablePresent();
    bank::BankWriter newBank(NewBankFiles(withTable));
    ScreenProgress progress;
    ImportedBank imported = ImportFiles(contents, &progress, [&](std::string_view questions, std::string_view help) {
      newBank.Append(kQuestionsOfTheSwap, questions);
      newBank.Append(kHelpOfTheSwap, help);
    });
    if (imported.parameterError) {
      // The old bank stays as it is; the user repairs the file and runs
      // the import again.
      ShowParameterError(imported);
      return console::kExitRefused;
    }
    if (imported.records > bank::kMaxImportedRecords) {
      PrintAt(Repeat("█"_cp, 80), 23, 1, 1);
      PrintAt(" ACHTUNG! MEHR ALS 9999 DATENSÄTZE - DIE THEMENTABELLE FASST SIE NICHT. "_cp, 23, 1, 79);
      newBank.Discard();
      tools::WaitForAnyKey();
      console::ClearScreen();
      console::StartKonfig();
    }
    PutBankInPlace(imported, fileCount, withTable, newBank, context);
  } catch (const services::FileError& e) {
    return Trap(context, e.code);
  }
  PrintAt("              FERTIG ! BELIEBIGE TASTE DRÜCKEN...           "_cp, 25, 11, 175);
  tools::WaitForAnyKey();
  console::ClearScreen();
  console::StartKonfig();
}

}  // namespace wandler
