#include "trainer/shell/startup.h"

#include "bank/numbers.h"
#include "bank/textitem.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "trainer/shell/errors.h"
#include "trainer/shell/menu.h"
#include "trainer/shell/restart.h"
#include "trainer/results/results.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kQuestionRecordLength = 1439;

void FillMenuTexts(TrainerState& t) {
  const std::string table[8][6] = {
      {"ANMELDUNG"_cp, "PRÜFUNG"_cp, "AUSWERTUNG"_cp, "TEXTE"_cp, "HILFE"_cp, "ENDE"_cp},
      {"", "GESAMTPRÜFUNG"_cp, "BILDSCHIRM"_cp, "LESEN"_cp, "", "Nein"_cp},
      {"", "-", "-", "VERZEICHNIS"_cp, "", "Ja"_cp},
      {"", "STICHWORTE"_cp, "LISTE"_cp, "", "", ""},
      {"", "-", "-", "", "", ""},
      {"", "THEMEN"_cp, "STATISTIK"_cp, "", "", ""},
      {"", "-", "", "", "", ""},
      {"", "KLAUSUR"_cp, "", "", "", ""},
  };
  for (int menu = 1; menu <= 5; ++menu)
    for (int entry = 0; entry <= 10; ++entry) t.menuTexts[entry][menu] = entry < 8 ? table[entry][menu] : "";
}

// A fatal start-up message: written over the screen as it is, and the
// program ends without waiting.  The text is also left on the restored
// terminal, where the screen itself disappears.
[[noreturn]] void EndWithMessage(const std::string& text, int row, int col, int attr) {
  Locate(row, col);
  FastPrint(text, attr);
  SetExitMessage(text);
  throw ProgramExit{kExitRefused};
}

void LoadImage(const char* name, ScreenImage& image) {
  switch (LoadScreenImage(name, image)) {
    case ImageLoad::kOk: return;
    case ImageLoad::kMissing: HandleStartupError(services::kFileNotFound); return;
    case ImageLoad::kBadFormat:
      EndWithMessage(" Fehler ! Die Bilddatei "_cp + std::string(name) + " ist beschädigt... "_cp, 12, 15, 78);
  }
}

}  // namespace

std::string ShortDate() {
  std::string d = DateText();  // mm-dd-yyyy
  return d.substr(3, 2) + "." + d.substr(0, 2) + "." + d.substr(8, 2);
}

void DrawStatusDateTime() {
  ShowCursor(false);
  PrintAt(ShortDate(), 25, 3, 112);
  PrintAt(TimeText(), 25, 71, 112);
  SetColour(0, 7);
}

void DrawMainScreen() {
  RevealImage(1, 1, 25, 80, Trainer().mainImage, 0);
  PrintAt(std::string(80, "█"_cp[0]), 24, 1, 1);
  PrintAt("           │   MENÜAUSWAHL MIT "_cp + "\x1b\x1a" + " CURSORTASTEN - ZURÜCK MIT [ESC]   │           "_cp, 25, 1,
          112);
  DrawStatusDateTime();
}

namespace {

int RunTrainerOnce() {
  auto& t = Trainer();
  // 1. Only a colour display will do.
  int type = DisplayType();
  if (type != 5 && type != 7) {
    Locate(12, 20);
    PrintText(" Nur mit EGA/VGA und FARBMONITOR verwendbar ! ", false);
    while (PollKey().empty()) {
    }
    ClearScreen();
    SetColour(7, 0);
    return kExitRefused;
  }
  // 2.-3.
  auto& config = Config();
  config = DisplayConfig{static_cast<std::int16_t>(type), 112, 112, 112, 52, 31};
  t.printerPort = 1;
  t.menuTexts = {};
  t.menuStates = {};
  t.menuTexts[0][0] = "ANMELDUNG";
  // 4. The printer kind; a missing PRINTER.DAX is created with M.
  t.errorContext = 1;
  if (auto content = services::ReadWholeFile("PRINTER.DAX")) {
    auto items = bank::TextItems(*content, 1);
    t.printerKind = items.empty() ? "" : items[0];
  } else {
    // Only a missing file is made anew; one that is there but cannot be
    // read stays as it is (its owner's setting), and the kind stays empty.
    if (!services::FileExists("PRINTER.DAX")) HandleStartupError(services::kFileNotFound);
    t.errorContext = 0;
    t.printerKind.clear();
  }
  // 5.
  t.viewerMode = 7;
  t.viewerWidth = 80;
  t.viewerColumn = 1;
  t.errorContext = 0;
  FillMenuTexts(t);
  // 6.
  ClearScreen();
  // 7. The grade thresholds.
  t.errorContext = 2;
  auto satz = services::ReadWholeFile("SATZ.DAX");
  if (!satz) HandleStartupError(services::kFileNotFound);
  auto thresholds = bank::TextItems(*satz, 6);
  // Missing items count as 0, like a text that is not a number.
  for (std::size_t i = 0; i < 6; ++i)
    t.gradeThresholds[i] = i < thresholds.size() ? bank::RoundToInteger(bank::NumericValue(thresholds[i])) : 0;
  t.errorContext = 0;
  // 8. The title picture; a missing or failing viewer is no reason to stop.
  RunChildProgram("savga", {"titel"});
  ResetTextMode();
  // 9. The results log always exists, in scrambled form.
  // Created empty under the lock, never truncated: another trainer may be
  // appending its first line at this moment.  (An empty file is its own
  // scrambled form.)
  if (!services::FileExists("master.dax")) services::AppendToFile("MASTER.DAX", "");
  // 10.-14. The files the trainer cannot do without.
  if (!services::FileExists("fikat.chr"))
    EndWithMessage(" Die Datei 'FIKAT.CHR' IST NICHT VORHANDEN. BITTE ÜBERPRÜFEN !!! "_cp, 12, 10, 207);
  if (!services::FileExists("fragen.dax"))
    EndWithMessage(" Fehler ! SAPIENTRON kann die Datei FRAGEN.DAX nicht finden... ", 12, 10, 78);
  long bankSize = services::FileSizeByName("fragen.dax");
  if ((bankSize + kQuestionRecordLength / 2) / kQuestionRecordLength == 0)
    EndWithMessage(" Fehler ! FRAGEN.DAX ist ohne Inhalt... ", 12, 20, 78);
  if (!services::FileExists("anzfragn.dax"))
    EndWithMessage(" Fehler ! SAPIENTRON kann die Datei ANZFRAGN.DAX nicht finden... ", 12, 9, 78);
  if (services::FileSizeByName("anzfragn.dax") == 0)
    EndWithMessage(" Fehler ! ANZFRAGN.DAX ist ohne Inhalt... ", 12, 19, 78);
  // 15.
  t.questionCount = static_cast<std::int16_t>(bankSize / kQuestionRecordLength);
  // 16.-17.
  ClearScreen();
  SetClock(1, 72, 31, false);
  LoadImage("auswert.Scr", t.evaluationImage);
  LoadImage("bild.scr", t.mainImage);
  // 18.-19.
  DrawMainScreen();
  t.lastClockUpdate = SecondsSinceMidnight();
  RunMenuLoop();
  return kExitNormal;
}

}  // namespace

int RunTrainer() {
  for (;;) {
    try {
      return RunTrainerOnce();
    } catch (const TrainerRestart&) {
      // All state of this run is dropped; the start-up runs again.
      ResetTrainer();
      ResetResults();
    }
  }
}

}  // namespace trainer
