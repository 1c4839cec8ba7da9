// The evaluation screen of a graded session (and of its frozen figures
// after the first evaluation), with the replay of the wrong answers.
#include "console/console.h"
#include "services/cp437.h"
#include "services/strings.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/grading.h"
#include "trainer/results/internal.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/startup.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

// Filled by the first evaluation of a session and shown by later ones; valid tells whether there
// is one yet.
FrozenResult g_frozen;
EvaluationFields g_fields;
ListTotals g_listTotals;

void DrawFrame() {
  const std::string bar(80, "█"_cp[0]);
  PrintAt(bar, 1, 1, 1);
  PrintAt(bar, 25, 1, 1);
  PrintAt("P > PROTOKOLL │"_cp, 25, 2, 31);
  PrintAt("D > DRUCKEN │"_cp, 25, 18, 31);
  PrintAt("S > STATISTIK │"_cp, 25, 32, 31);
  PrintAt("│ [ESC] > HAUPTMENÜ "_cp, 25, 61, 31);
  PrintAt("│ *** SAPIENTRON-AUSWERTUNG *** │"_cp, 1, 24, 31);
}

// The result fields of a session evaluated for the first time.
void ComputeFields(const SessionState& s, EvaluationFields& f) {
  f.userName = Trainer().currentUser;
  f.date = ShortDate();
  f.startTime = s.startTime;
  f.endTime = s.endTime;
  f.sessionTitle = s.sessionTitle;
  f.questionsText = services::NumberText(s.answeredCount);
  // Errors are derived, not counted: 12 answered and 9 right give 3.
  f.errorCount = static_cast<std::int16_t>(s.answeredCount - s.rightCount);
  f.pointsText = services::NumberText(s.pointsEarned);
  f.duration = DurationText(s.startedAt, s.endedAt);
}

void CopyFrozen(const FrozenResult& r, SessionState& s, EvaluationFields& f) {
  f.userName = r.userName;
  f.date = r.date;
  f.sessionTitle = r.sessionTitle;
  // A replay leaves FEHLERPROTOKOLL as the session's title, so the title of the graded session is
  // put back here.
  s.sessionTitle = r.sessionTitle;
  f.questionsText = r.questionsText;
  f.duration = r.duration;
  f.errorCount = r.errorCount;
  f.pointsText = r.pointsText;
  f.startTime = r.startTime;
  f.endTime = r.endTime;
}

// Evaluate must have filled errorText, gradeText and pointsPossibleText before, since neither
// ComputeFields nor CopyFrozen sets them.
void WriteFigures(const EvaluationFields& f) {
  PrintAt(f.userName, 5, 19, 31);
  PrintAt(f.date, 5, 59, 31);
  PrintAt(f.startTime + " - " + f.endTime, 8, 31, 31);
  PrintAt(f.questionsText, 16, 22, 47);
  PrintAt(f.sessionTitle, 12, 36, 47);
  PrintAt(f.errorText, 16, 35, 47);
  PrintAt(f.gradeText, 16, 51, 47);
  PrintAt(f.pointsText, 20, 29, 47);
  PrintAt(f.pointsPossibleText, 20, 47, 32);
  ShowCursor(false);
  PrintAt(f.duration, 8, 58, 31);
}

// The first evaluation of a session: its log line, the mode switch that
// freezes it, and the frozen copies.
void RecordFirstEvaluation(SessionState& s, const EvaluationFields& f) {
  LogRecord line;
  line.userName = Trainer().currentUser.substr(0, 11);
  line.date = f.date;
  // The time of the evaluation, not of the start, without seconds: 14:05:37 is logged as 14:05.
  line.time = TimeText().substr(0, 5);
  line.title = s.sessionTitle.substr(0, 11);
  line.questions = services::NumberText(s.sessionSize);
  line.duration = f.duration;
  line.errors = services::NumberText(f.errorCount) + " ";
  line.points = f.pointsText;
  line.grade = f.gradeDigit;
  bool written = AppendToResultsLog(line);

  // From here on Evaluate takes the frozen figures and skips this function, so opening the
  // evaluation again adds no second log line. The session loop also stops adding to
  // pointsPossible, which keeps the graded total through a replay.
  s.replayMode = true;
  s.learningMode = true;
  s.formalExam = false;

  g_frozen.valid = true;
  g_frozen.userName = f.userName;
  g_frozen.date = f.date;
  g_frozen.sessionTitle = s.sessionTitle;
  g_frozen.questionsText = line.questions;
  g_frozen.duration = f.duration;
  g_frozen.errorCount = f.errorCount;
  g_frozen.pointsText = f.pointsText;
  g_frozen.startTime = f.startTime;
  g_frozen.endTime = f.endTime;
  g_frozen.gradeText = f.gradeText;

  // A result that did not reach the log is not passed over in silence,
  // and neither are wrong answers that did not reach the error file.
  if (!written)
    PrintAt(" ACHTUNG! DAS ERGEBNIS KONNTE NICHT IN MASTER.DAX GESPEICHERT WERDEN ! "_cp, 24, 5, 207);
  if (s.protocolUnwritten) {
    const std::string text = UnwrittenProtocolText(Trainer().currentUser).substr(0, kColumns);
    // Centres the text: 60 characters start at column 11 and end at column 70.
    PrintAt(text, 23, 41 - static_cast<int>(text.size()) / 2, 207);
  }
}

// The error protocol: the wrong answers of the session once more, with
// the answers given, through the session loop.
void ReplayWrongAnswers(SessionState& s) {
  // Makes Run keep an answeredCount of 1 or more instead of setting it to 0 on entry.
  s.replayPending = true;
  s.sessionSize = s.wrongCount;
  const std::size_t n = static_cast<std::size_t>(s.wrongCount);
  if (s.questionList.size() < n) s.questionList.resize(n);
  if (s.givenAnswers.size() < n) s.givenAnswers.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    // A missing number becomes 0, which the session loop answers with its message about a question
    // that does not exist and the end of the program.
    s.questionList[k] = k < s.wrongQuestions.size() ? s.wrongQuestions[k] : 0;
    s.givenAnswers[k] = k < s.wrongAnswers.size() ? s.wrongAnswers[k] : std::string();
  }
  s.currentIndex = 1;
  s.learningMode = true;
  s.replayMode = true;
  s.sessionTitle = "FEHLERPROTOKOLL";
  s.titleColumn = 32;
  // In replay mode the loop returns before its own call of Evaluate, so no second evaluation opens
  // inside this one.
  RunSession();
  // The replay is over: a session started later must count from 0 again.
  s.replayPending = false;
  RestoreScreen(2);
  // After several questions the loop has put savedSessionSize back, after a single one it has not;
  // either way the size must match the replay list again.
  s.sessionSize = s.wrongCount;
  SetClock(1, 72, 31, false);
  // The loop added the replayed answers to the old count. Set to wrongCount, which is at least 1
  // here, it still passes the first check of Evaluate later.
  s.answeredCount = s.wrongCount;
}

}  // namespace

FrozenResult& Frozen() { return g_frozen; }
EvaluationFields& CurrentEvaluation() { return g_fields; }
ListTotals& LastListTotals() { return g_listTotals; }

// Assigns in place, so references handed out by the accessors above stay valid and see the emptied
// values.
void ResetResults() {
  g_frozen = FrozenResult{};
  g_fields = EvaluationFields{};
  g_listTotals = ListTotals{};
}

// Leaves the frozen result alone, which lasts until the next first evaluation or ResetResults.
void ClearEvaluationFields() { g_fields = EvaluationFields{}; }

std::string WaitAnyKey() {
  for (;;) {
    std::string k = PollKey();
    if (!k.empty()) return k;
  }
}

// Within one pass a row gets 20 cells, and the four passes together cover its 80 columns once
// each. Row 1 starts with columns 4, 8 to 80; row 4 starts with 7, 11 and so on, where 83 wraps
// round to 3.
void DissolveImage(const ScreenImage& image, int firstCellOffset) {
  const int rows = static_cast<int>(image.size()) / kColumns;
  for (int pass = 3; pass >= 0; --pass)
    for (int band = 1; band <= rows; band += 4)
      for (int d = 3; d >= 0; --d) {
        const int row = band + d;
        // The last band may be incomplete: with 25 rows it starts at row 25, and 26 to 28 are
        // skipped.
        if (row > rows) continue;
        for (int c = 1; c <= 77; c += 4) {
          int col = c + pass + d;
          if (col > kColumns) col -= kColumns;
          RestoreFromImage(row, col, row, col, kColumns, image.data(),
                           (row - 1) * kColumns + (col - 1) + firstCellOffset);
        }
      }
}

void Evaluate() {
  SessionState& s = Session();
  TrainerState& t = Trainer();
  if (s.answeredCount < 1) return;
  // A first evaluation needs a finished session outside learning mode; a session that was quit
  // gets none. Replay mode passes, because its figures were graded before.
  if (!s.replayMode && (!s.sessionFinished || s.learningMode)) return;
  if (s.sessionTitle.empty()) return;

  ClearScreen();
  DissolveImage(t.evaluationImage, 0);
  DrawFrame();

  EvaluationFields& f = g_fields;
  const bool frozen = s.replayMode && g_frozen.valid;
  if (frozen) CopyFrozen(g_frozen, s, f);
  else ComputeFields(s, f);
  const int grade = GradeFor(s.pointsEarned, s.pointsPossible, t.gradeThresholds);
  f.gradeDigit = GradeDigit(grade);
  // The frozen text keeps the grade first shown, even if the thresholds have changed since.
  f.gradeText = frozen ? g_frozen.gradeText : GradeText(grade);
  f.errorText = services::NumberText(f.errorCount);
  f.pointsPossibleText = services::NumberText(s.pointsPossible);
  WriteFigures(f);

  if (!s.replayMode && !s.learningMode) RecordFirstEvaluation(s, f);

  // A replay leaves the inner loop so that the screen and the session size, now that of the replay
  // list, are saved afresh. Slot 2 must hold the evaluation before P is taken, as
  // ReplayWrongAnswers restores it from there.
  for (;;) {
    SaveScreen(2);
    s.savedSessionSize = s.sessionSize;
    for (bool replayed = false; !replayed;) {
      const std::string k = PollKey();
      // Skips the empty string of a poll without a key as well as key strings of more than one
      // character.
      if (k.size() != 1) continue;
      const char key = k[0];
      if (key == key::kEsc) {
        s.sessionSize = s.savedSessionSize;
        RevealImage(1, 1, 25, 80, t.mainImage, 0);
        return;
      }
      if (key == 'P' || key == 'p') {
        // errorCount may come from the frozen result, wrongCount from the session; a replay needs
        // both to be above 0.
        if (f.errorCount == 0 || s.wrongCount < 1) {
          PrintAt(" BEI 0 FEHLER IST KEIN FEHLERPROTOKOLL MÖGLICH ! "_cp, 24, 16, 207);
        } else {
          ReplayWrongAnswers(s);
          replayed = true;
        }
      } else if (key == 'D' || key == 'd') {
        PrintResultSheet();
      } else if (key == 'S' || key == 's') {
        ShowStatistics();
      }
    }
  }
}

void ShowEvaluationAgain() {
  const SessionState& s = Session();
  // Only the frozen result of the last evaluated session, and only to the
  // learner it belongs to.
  if (!s.replayMode || !g_frozen.valid) return;
  if (g_frozen.userName != Trainer().currentUser) return;
  Evaluate();
}

}  // namespace trainer
