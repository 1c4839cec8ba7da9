#include "trainer/shell/menu.h"

#include <cmath>

#include "bank/bankswap.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/strings.h"
#include "toolkit/pulldown.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/shell/control.h"
#include "trainer/shell/errors.h"
#include "trainer/shell/login.h"
#include "trainer/shell/startup.h"
#include "trainer/shell/state.h"
#include "trainer/shell/viewer.h"

namespace trainer {

using namespace console;

namespace {

// Menus and entries of the menu table.
enum Menu { kLoginMenu = 0, kExamMenu = 1, kResultsMenu = 2, kTextsMenu = 3, kHelpMenu = 4, kEndMenu = 5 };

// What a command leaves for the loop to do.
enum class After { kNothing, kRebuild, kRebuildUncleared };

After FromCommandEnd(CommandEnd end) {
  switch (end) {
    case CommandEnd::kRebuildMainScreen: return After::kRebuild;
    case CommandEnd::kRebuildMainScreenUncleared: return After::kRebuildUncleared;
    case CommandEnd::kDone: break;
  }
  return After::kNothing;
}

After RunCommand(int menu, int choice) {
  switch (menu) {
    case kLoginMenu:
      LoginDialog();
      return After::kNothing;

    case kExamMenu:
      // The overview user takes no exams.
      if (OverviewUserNamed()) return After::kNothing;
      // A tool stopped in the middle of a bank swap leaves its record for
      // the next program to start; a trainer that is already running
      // finishes the swap (under the record's lock) before an exam reads
      // the bank, so that the exam is drawn from one whole bank.
      bank::CompleteBankSwap();
      switch (choice) {
        case 1:  // GESAMTPRÜFUNG
          SaveScreen(1);
          RequireLogin();
          return FromCommandEnd(WholeBankExam());
        case 3:  // STICHWORTE
          RequireLogin();
          if (OverviewUserNamed()) return After::kNothing;
          return FromCommandEnd(KeywordExam());
        case 5:  // THEMEN
          SaveScreen(1);
          RequireLogin();
          return FromCommandEnd(TopicExam());
        case 7:  // KLAUSUR
          SaveScreen(1);
          RequireLogin();
          return FromCommandEnd(PreparedExam());
      }
      return After::kNothing;

    case kResultsMenu:
      switch (choice) {
        case 1:  // BILDSCHIRM
          if (OverviewUserNamed()) return After::kNothing;
          SaveScreen(1);
          RequireLogin();
          ShowEvaluationAgain();
          RestoreScreen(1);
          return After::kNothing;
        case 3:  // LISTE
          SaveScreen(1);
          RequireLogin();
          CheckListAccess();
          ShowResultsList();
          RestoreScreen(1);
          return After::kNothing;
        case 5:  // STATISTIK
          RequireLogin();
          CheckListAccess();
          ShowStatistics();
          return After::kNothing;
      }
      return After::kNothing;

    case kTextsMenu:
      if (choice == 1) {  // LESEN
        std::string chosen;
        Locate(4, 36);
        ChooseTextFile("*.TXT", chosen, Config());
        if (chosen.empty()) return After::kNothing;
        ShowTextFile(chosen);
        return After::kRebuild;
      }
      if (choice == 2) {  // VERZEICHNIS
        ShowTextFile("VERZEICH.DAX");
        return After::kRebuild;
      }
      return After::kNothing;

    case kHelpMenu:
      ShowTextFile("BEDIENG.DAX");
      return After::kRebuild;

    case kEndMenu:
      if (choice == 2) {  // Ja
        SetColour(7, 0);
        ClearScreen();
        throw ProgramExit{kExitNormal};
      }
      return After::kNothing;  // Nein
  }
  return After::kNothing;
}

// The status-line time, written whenever the second has moved on.
void KeepClock() {
  auto& t = Trainer();
  ShowCursor(false);
  const double now = SecondsSinceMidnight();
  if (std::floor(now) != std::floor(t.lastClockUpdate)) {
    t.lastClockUpdate = now;
    PrintAt(TimeText(), 25, 71, 112);
  }
}

bool IsPageKey(const std::string& k) {
  return k == key::Extended(key::kPgDn) || k == key::Extended(key::kPgUp);
}

}  // namespace

void RebuildMainScreen(bool clearFirst) {
  auto& t = Trainer();
  if (clearFirst) ClearScreen();
  SetClock(1, 72, 31, false);
  if (LoadScreenImage("auswert.Scr", t.evaluationImage) == ImageLoad::kMissing ||
      LoadScreenImage("bild.scr", t.mainImage) == ImageLoad::kMissing)
    HandleError(services::kFileNotFound);
  DrawMainScreen();
  t.lastClockUpdate = SecondsSinceMidnight();
}

void RunMenuLoop() {
  auto& t = Trainer();
  int menu = 0, choice = 0, action = toolkit::action::kOpen;
  std::string key;
  for (;;) {
    // The menu's wait for a key ends when the status line's time changes.
    WakeAtNextSecond();
    toolkit::PULLDOWN(t.menuTexts, t.menuStates, menu, choice, key, action, Config());
    PrintAt("│  SAPIENTRON"_cp, 1, 66, 112);
    KeepClock();
    if (IsPageKey(key)) {
      // The picture gives way to a blue area; the bar opens again at once.
      action = toolkit::action::kClose;
      toolkit::PULLDOWN(t.menuTexts, t.menuStates, menu, choice, key, action, Config());
      for (int row = 3; row <= 24; ++row) PrintAt(std::string(79, ' '), row, 1, 30);
      action = toolkit::action::kOpen;
    }
    if (action != toolkit::action::kSelected) continue;
    action = toolkit::action::kRedisplay;
    if (key.size() == 1 && key[0] == key::kEsc) continue;

    After after = After::kNothing;
    try {
      WithErrorHandler([&] { after = RunCommand(menu, choice); });
    } catch (const CommandAbandoned&) {
      // Nobody logged in: the login request was shown; back to the menu.
    } catch (const SessionRestart&) {
      // An error outside a running session: there is nothing to restart,
      // and the command was left half way with its own screen showing.
      after = After::kRebuild;
    } catch (const LeaveToMainMenu&) {
      // The learner left an error-protocol replay: the main screen anew.
      after = After::kRebuild;
    }
    if (after != After::kNothing) {
      RebuildMainScreen(after == After::kRebuild);
      action = toolkit::action::kOpen;
    }
  }
}

}  // namespace trainer
