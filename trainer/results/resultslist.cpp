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

// The constant texts of the list, made once: a long list pages thousands
// of times.
const std::string& Blanks25() {
  static const std::string text(25, ' ');
  return text;
}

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

// The columns of the nine fields on a row of the list.
constexpr int kFieldColumns[9] = {2, 15, 25, 32, 46, 51, 63, 70, 77};

// Whether the cursor-based printer would act on a character of a log line
// rather than just show it: a carriage return or the bell (a line feed
// ends the line and is never inside it).
bool HasPrinterControls(std::string_view line) {
  return line.find('\r') != std::string_view::npos || line.find('\a') != std::string_view::npos;
}

// Prints the fields of a log line at their columns with the cursor-based
// printer, each print ending the line.  A line without control characters
// (every line the trainer writes) gives the same cells and cursor when its
// fields are written straight in the printer's colours, which a list of
// thousands of pages needs.
void PrintFields(std::string_view line, const LogFields& e, int row) {
  const RowText texts[9] = {{kFieldColumns[0], e.name},     {kFieldColumns[1], e.date},
                            {kFieldColumns[2], e.time},     {kFieldColumns[3], e.title},
                            {kFieldColumns[4], e.questions}, {kFieldColumns[5], e.duration},
                            {kFieldColumns[6], e.errors},   {kFieldColumns[7], e.points},
                            {kFieldColumns[8], e.grade}};
  if (HasPrinterControls(line.substr(0, 114))) {
    for (const RowText& t : texts) {
      Locate(row, t.col);
      PrintText(t.text, true);
    }
    return;
  }
  // The fields end by column 78 (at most 11 characters from column 2 or 32,
  // 8 from 51, 4 from 70, 2 from 77), so no print reaches the next row.
  PrintRow(row, texts, 9, PrintAttribute());
  Locate(row + 1, 1);
}

// Shows one line at the next row of the page; false when the learner ended
// the list with ESC at the end of a full page.
bool ShowLine(std::string_view line, const LogFields& e, int& pageLine) {
  ++pageLine;
  const int row = 2 + pageLine;
  // Row 24 holds only these blanks while a page fills: painted with the
  // first line of the page, they stand until the page is cleared.
  if (pageLine == 1) PrintAt(Blanks25(), 24, 30, 112);
  PrintFields(line, e, row);
  if (pageLine < kLinesPerPage) return true;
  const std::string k = WaitAnyKey();
  if (k.size() == 1 && k[0] == key::kEsc) return false;
  FillRect(2, 1, 24, kColumns, "█"_cp[0], 7);
  pageLine = 0;
  return true;
}

}  // namespace

void ShowResultsList() {
  TrainerState& t = Trainer();
  if (t.currentUser.empty()) {
    LocateRow(3);
    toolkit::MSGBOX("Bitte geben Sie im Menü ANMELDUNG Ihren Namen ein !"_cp, 51, Config());
    WaitAnyKey();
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
    WaitAnyKey();
    return;
  }
  // The log is unscrambled in memory a chunk at a time: whichever way the
  // list ends, the file on disk stays scrambled, and no writer waits for it.
  ListTotals& totals = LastListTotals();
  totals = ListTotals{};
  int pageLine = 0;
  bool ended = false;
  ForEachResultsLogLine([&](std::string_view line) {
    if (!everyone && LogLineName(line) != t.currentUser) return true;
    LogFields f = LogFieldsOf(line);
    ++totals.count;
    AddGrade(GradeNumberOf(f.grade), totals.graded, totals.gradeSum);
    ended = !ShowLine(line, f, pageLine);
    return !ended;
  });
  if (ended) return;
  PrintAt(std::string(30, "█"_cp[0]), 24, 30, 7);
  std::string average = AverageText(totals.gradeSum, totals.graded);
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
