// The personal results list: the learner's lines of the results log, 21 to
// a page, and the grade average at the end.
#include "console/console.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/settings.h"
#include "toolkit/msgbox.h"
#include "trainer/results/grading.h"
#include "trainer/results/internal.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kLinesPerPage = 21;

void DrawListFrame() {
  PrintAt(" Name           Datum    Uhr     Thema    Fragen   Dauer   Fehler  Punkte  Note ", 1, 1, 31);
  PrintAt(std::string(80, "█"_cp[0]), 25, 1, 1);
  PrintAt(" [ESC] > ZURÜCK  │"_cp, 25, 1, 31);
  PrintAt(" Weiter mit jeder Taste ", 25, 35, 175);
  PrintAt(" D > DRUCK  │"_cp, 25, 20, 31);
  PrintAt("│  GESAMTÜBERSICHT   "_cp, 25, 60, 31);
  PrintAt(std::string(58, ' '), 12, 13, 112);
  PrintAt(std::string(33, ' '), 14, 26, 112);
}

void PrintField(std::string_view text, int row, int col) {
  Locate(row, col);
  PrintText(text, true);
}

// Shows one line at the next row of the page; false when the learner ended
// the list with ESC at the end of a full page.
bool ShowLine(const LogFields& e, int& pageLine) {
  ++pageLine;
  const int row = 2 + pageLine;
  PrintAt(std::string(25, ' '), 24, 30, 112);
  PrintField(e.name, row, 2);
  PrintField(e.date, row, 15);
  PrintField(e.time, row, 25);
  PrintField(e.title, row, 32);
  PrintField(e.questions, row, 46);
  PrintField(e.duration, row, 51);
  PrintField(e.errors, row, 63);
  PrintField(e.points, row, 70);
  PrintField(e.grade, row, 77);
  if (pageLine < kLinesPerPage) return true;
  if (WaitKey() == key::kEsc) return false;
  PrintAt(std::string(1840, "█"_cp[0]), 2, 1, 7);
  pageLine = 0;
  return true;
}

}  // namespace

void ShowResultsList() {
  TrainerState& t = Trainer();
  if (t.currentUser.empty()) {
    LocateRow(3);
    toolkit::MSGBOX("Bitte geben Sie im Menü ANMELDUNG Ihren Namen ein !"_cp, 51, Config());
    WaitKey();
    toolkit::MSGBOX("", 0, Config());
    return;
  }
  const bool everyone = t.currentUser == kOverviewUser;
  if (everyone && t.currentPassword == services::GetSettings().overviewPassword) t.loginState = kLoggedIn;
  if (t.loginState != kLoggedIn) return;

  SaveScreen(1);
  ClearScreen();
  DrawListFrame();
  if (!services::FileExists(kResultsLogFile)) {
    PrintAt(" Noch kein Eintrag oder MASTER.DAX fehlt! ", 12, 25, 78);
    WaitKey();
    return;
  }
  // The log is read into memory at once: whichever way the list ends, the
  // file on disk stays scrambled.
  auto log = ReadResultsLogText();
  ListTotals& totals = LastListTotals();
  totals = ListTotals{};
  int pageLine = 0;
  bool ended = false;
  ForEachLogLine(log ? std::string_view(*log) : std::string_view(), [&](std::string_view line) {
    if (!everyone && LogLineName(line) != t.currentUser) return true;
    LogFields f = LogFieldsOf(line);
    ++totals.count;
    totals.gradeSum += GradeNumberOf(f.grade);
    ended = !ShowLine(f, pageLine);
    return !ended;
  });
  if (ended) return;
  PrintAt(std::string(30, "█"_cp[0]), 24, 30, 7);
  std::string average = AverageText(totals.gradeSum, totals.count);
  if (!average.empty()) PrintAt("│  DURCHSCHNITT:"_cp + average, 25, 60, 31);
  PrintAt(" Keine weiteren Daten... ", 25, 34, 79);
  for (;;) {
    const std::string k = PollKey();
    if (k.size() != 1) continue;
    if (k[0] == key::kEsc) return;
    if (k[0] == 'D' || k[0] == 'd') PrintResultsList();
  }
}

}  // namespace trainer
