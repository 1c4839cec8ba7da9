// The help keys of a question: F1 explanation, F2 calculator, F3 pictures,
// F4 information texts.  Each gives the screen back as it found it.
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/strings.h"
#include "toolkit/msgbox.h"
#include "toolkit/textin.h"
#include "toolkit/vertmenu.h"
#include "trainer/calc/calc.h"
#include "trainer/quiz/session.h"
#include "trainer/quiz/session_state.h"
#include "trainer/shell/viewer.h"

namespace trainer {

using namespace console;

namespace {

void WaitForAnyKey() {
  while (PollKey().empty()) {
  }
}

void SetBoxColours(std::int16_t attr) {
  auto& c = Config();
  c.barAttr = c.boxAttr = c.itemAttr = attr;
}

void RefuseExplanation(const std::string& text) {
  SetBoxColours(79);
  Locate(3, 1);
  toolkit::MSGBOX(text, 51, Config());
  WaitKey();
  toolkit::MSGBOX("", 0, Config());
  SetBoxColours(112);
}

void StartClock() { SetClock(1, 72, 31, true); }

}  // namespace

void ShowExplanation() {
  const auto& s = Session();
  if (s.formalExam) {
    RefuseExplanation(" Während der Klausur gibt es keine Hilfestellung! "_cp);
    return;
  }
  if (!SessionBank().HasHelp()) {
    RefuseExplanation(" Erläuterungstext nicht vorhanden... "_cp);
    return;
  }
  SaveScreen(3);
  // A record beyond the end of HELP.DAX is blank.
  const bank::HelpRecord help = SessionBank().ReadHelp(bank::RoundToInteger(CurrentListEntry()));
  DrawBox(4, 6, 20, 74, 1, 79);
  for (int k = 1; k <= bank::kHelpLineCount; ++k)
    PrintAt(" " + help.helpLines[static_cast<std::size_t>(k - 1)] + " ", 4 + k, 7, 79);
  PrintAt(" Taste drücken ! "_cp, 20, 32, 79);
  WaitKey();
  RestoreScreen(3);
}

std::string ChoosePicture() {
  std::string name;
  ShowCursor(false);
  if (!services::FileExists(bank::kPictureFile) || services::FileSizeByName(bank::kPictureFile) == 0) {
    PrintAt(" GRAFIK.DAX fehlt bzw. es wurden keine PCX-Grafiken installiert... ", 21, 6, 78);
    WaitForAnyKey();
    PrintAt(std::string(80, "█"_cp[0]), 21, 1, 7);
    return name;
  }
  const auto pictures = bank::ReadPictures();
  std::vector<std::string> items;
  for (const auto& p : pictures) items.push_back(p.menuText);
  CellBuffer whole;
  SaveRect(1, 1, kRows, kColumns, whole);
  Locate(10, 30);
  int choice = 1, action = toolkit::action::kOpen;
  std::string key;
  while (action != toolkit::action::kSelected)
    toolkit::VERTMENU(items, choice, bank::kPictureNameWidth, 24, key, action, Config());
  action = toolkit::action::kClose;
  toolkit::VERTMENU(items, choice, bank::kPictureNameWidth, 24, key, action, Config());
  // The name is checked by the bank reader: only a bare file name is kept,
  // so a data file cannot point the viewer elsewhere.
  if (key == "\r" && choice >= 1 && static_cast<std::size_t>(choice) <= pictures.size())
    name = pictures[static_cast<std::size_t>(choice - 1)].pictureName;
  RestoreRect(1, 1, kRows, kColumns, whole);
  ShowCursor(false);
  return name;
}

void ShowPicture(const std::string& chosen) {
  const std::string name = services::RemoveBlanks(chosen);
  if (name.empty()) return;
  // The clock writes into the text screen: not while the picture is shown.
  SetClock(1, 72, 31, false);
  CellBuffer whole;
  SaveRect(1, 1, kRows, kColumns, whole);
  // An argument vector, never a command line: the name comes from a file.
  RunChildProgram("savga", {name});
  SetColour(0, 7);
  RestoreRect(1, 1, kRows, kColumns, whole);
  StartClock();
}

void ShowInformationTexts() {
  SetClock(1, 72, 31, false);
  Locate(4, 36);
  ShowCursor(false);
  SaveScreen(3);
  std::string chosen;
  ChooseTextFile("*.TXT", chosen, Config());
  if (!chosen.empty()) ShowTextFile(chosen);
  RestoreScreen(3);
  StartClock();
  ShowCursor(false);
}

bool RunHelpKey(int exitCode) {
  switch (exitCode) {
    case toolkit::kInputF1:
      ShowExplanation();
      return true;
    case toolkit::kInputF2:
      SetNumLock(true);
      CALC(2, 50);
      SetNumLock(false);
      return true;
    case toolkit::kInputF3:
      ShowPicture(ChoosePicture());
      return true;
    case toolkit::kInputF4:
      ShowInformationTexts();
      return true;
    default:
      return false;
  }
}

}  // namespace trainer
