#include "trainer/shell/errors.h"

#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/msgbox.h"
#include "trainer/quiz/session_state.h"
#include "trainer/shell/control.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

void MissingFilesBox() {
  SaveScreen(4);
  DrawBox(9, 13, 12, 73, 1, 79);
  PrintAt(" ACHTUNG! ES SIND NICHT ALLE BENÖTIGTEN DATEIEN VORHANDEN. "_cp, 10, 14, 79);
  PrintAt(" PROGRAMM WIRD ABGEBROCHEN !!!                             "_cp, 11, 14, 79);
  while (PollKey().empty()) {
  }
  RestoreScreen(4);
}

void WarningColours(bool on) {
  auto& c = Config();
  const std::int16_t attr = on ? 79 : 112;
  c.barAttr = c.boxAttr = c.itemAttr = attr;
}

}  // namespace

void EndWithErrorScreen() {
  PrintAt(std::string(kCells, "█"_cp[0]), 1, 1, 0);
  SetColour(7, 0);
  Locate(1, 1);
  // The context stands in the next print zone, column 15.
  std::string zone = "FEHLER: ";
  zone.resize(14, ' ');
  const std::string text = zone + services::RealText(Trainer().errorContext);
  PrintText(text, false);
  // The terminal gives its screen back when the program ends: the line
  // stays readable there, as the start-up's fatal messages do.
  SetExitMessage(text);
  throw ProgramExit{kExitRefused};
}

void HandleStartupError(int errorNumber) {
  if (errorNumber == services::kFileNotFound || errorNumber == services::kOutOfMemory ||
      errorNumber == services::kOutOfStringSpace) {
    HandleError(errorNumber);
    return;
  }
  SetClock(1, 72, 31, false);
  services::CloseAllFiles();
  EndWithErrorScreen();
}

int ErrorNumberOf(const services::FileError& e) { return e.code; }

void HandleError(int errorNumber) {
  auto& t = Trainer();
  SetClock(1, 72, 31, false);
  services::CloseAllFiles();

  if (errorNumber == services::kFileNotFound) {
    if (t.errorContext == 1) {
      services::ReplaceFile("PRINTER.DAX", "M\r\n");
      t.errorContext = 0;
      return;
    }
    MissingFilesBox();
    EndWithErrorScreen();
  }

  // The message box of the error, if it has one: its row and width.
  std::string text;
  int row = 0, width = 0;
  const bool memory = errorNumber == services::kOutOfMemory || errorNumber == services::kOutOfStringSpace;
  if (errorNumber == services::kBadRecordNumber) {
    text = "FEHLER! Es wurde ein Stichwort ohne gültige Parameter aufgerufen. Nach anschließendem Tastendruck sehen Sie trotzdem eine Frage... "_cp;
    row = 3;
    width = 40;
  } else if (memory) {
    text = "ACHTUNG! Der Hauptspeicher reicht nicht aus. Entfernen Sie sämtliche speicherreseidenten Programme. "_cp;
    row = 5;
    width = 40;
  }
  WarningColours(true);
  if (!text.empty()) {
    Locate(row, 1);
    toolkit::MSGBOX(text, width, Config());
  }
  WaitKey();
  if (!text.empty()) toolkit::MSGBOX("", 0, Config());
  WarningColours(false);

  if (memory) {
    PrintAt(" PROGRAMM WIRD ABGEBROCHEN !!!  ", 11, 20, 79);
    while (PollKey().empty()) {
    }
    EndWithErrorScreen();
  }
  // Back to the first question of the session.  The failing entry becomes
  // question 1, so that the session cannot fail on it again.
  auto& s = Session();
  if (s.currentIndex >= 1 && static_cast<std::size_t>(s.currentIndex) <= s.questionList.size())
    s.questionList[static_cast<std::size_t>(s.currentIndex - 1)] = 1;
  else if (!s.questionList.empty())
    s.questionList[0] = 1;
  s.currentIndex = 1;
  throw SessionRestart{};
}

}  // namespace trainer
