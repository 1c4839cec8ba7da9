// The question session: the session screen, one question after another,
// the end of the session with the error protocol and the evaluation, and
// the re-entry at question 1 after an error.
#include "trainer/quiz/session.h"

#include <algorithm>
#include <memory>

#include "bank/numbers.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/shell/control.h"
#include "trainer/shell/errors.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kQuestionColour = 32;  // black on green
constexpr int kBodyColour = 112;     // black on light grey

void WaitForAnyKey() {
  while (PollKey().empty()) {
  }
}

void DrawSessionScreen() {
  const auto& s = Session();
  const std::string block(1, "█"_cp[0]);
  PrintAt(std::string(80, block[0]), 1, 1, 1);
  PrintAt("│"_cp, 1, 69, 31);
  PrintAt("│ "_cp + s.sessionTitle + " │"_cp, 1, bank::RoundToInteger(s.titleColumn), 79);
  PrintAt(std::string(1840, block[0]), 2, 1, 7);
  PrintAt(std::string(70, "─"_cp[0]), 22, 5, 112);
  PrintAt(" Bitte Ihre Eingabe: ", 23, 5, 79);
  PrintAt(std::string(70, "─"_cp[0]), 24, 5, 112);
  PrintAt(std::string(80, block[0]), 25, 1, 1);
  PrintAt(" F1 > ERLÄUTERUNG │ "_cp, 25, 2, 31);
  PrintAt(" F2 > RECHNEN │ "_cp, 25, 22, 31);
  PrintAt(" F3 > BILD │ "_cp, 25, 38, 31);
  PrintAt(" F4 > INFO │ "_cp, 25, 51, 31);
  PrintAt(" [ESC] > ZURÜCK  "_cp, 25, 64, 31);
}

[[noreturn]] void MissingQuestion() {
  SetClock(1, 72, 31, false);
  PrintAt(" Fehler ! Es wurde auf eine nicht vorhandene Frage zugegriffen. ", 12, 10, 78);
  services::CloseAllFiles();
  PrintAt(" Bitte überprüfen Sie die Angelegenheit mit dem KONFIG-Programm. "_cp, 13, 10, 78);
  WaitForAnyKey();
  SetColour(7, 0);
  ClearScreen();
  throw ProgramExit{kExitRefused};
}

[[noreturn]] void MissingParameters() {
  PrintAt(" Es fehlen Zusatzparameter für die gewählte Frage ! "_cp, 12, 15, 78);
  PrintAt(" Mit KONFIG.EXE (Textedit) den Fehler beseitigen...  ", 13, 15, 78);
  services::CloseAllFiles();
  WaitForAnyKey();
  SetClock(1, 72, 31, false);
  ClearScreen();
  PrintAt(std::string(kCells, "█"_cp[0]), 1, 1, 0);
  SetColour(7, 0);
  throw ProgramExit{kExitRefused};
}

// The bank of the running session: held from its start to its end, the
// evaluation and its replay included, so a new bank put in place meanwhile
// is the next session's.
const bank::HeldBank* g_sessionBank = nullptr;

// Holds the bank for a run of the session loop unless an outer run (the
// session whose evaluation replays) holds it already.
class SessionBankHold {
 public:
  SessionBankHold() {
    if (g_sessionBank) return;
    own_ = std::make_unique<bank::HeldBank>();
    g_sessionBank = own_.get();
  }
  ~SessionBankHold() {
    if (own_) g_sessionBank = nullptr;
  }
  SessionBankHold(const SessionBankHold&) = delete;
  SessionBankHold& operator=(const SessionBankHold&) = delete;

 private:
  std::unique_ptr<bank::HeldBank> own_;
};

// Reads, checks and shows question questionList(currentIndex).
CurrentQuestion ShowNextQuestion() {
  auto& s = Session();
  const bank::HeldBank& questions = SessionBank();
  const int count = questions.QuestionCount();
  const double entry = CurrentListEntry();
  const int number = bank::RoundToInteger(entry);
  const bool outside = entry == 0 || entry > count;
  // A keyword that names no question of the bank, and a number that gets
  // past the test above but is no record number (0.4, -3), are the keyword
  // error: its message, then question 1.
  const bool keywordSession = s.learningMode && !s.replayMode;
  if (outside && !keywordSession) MissingQuestion();
  if (outside || number < 1) throw services::FileError{services::kBadRecordNumber};
  const bank::QuestionRecord record = questions.ReadQuestion(number);
  const bank::PreparedQuestion prepared = bank::PrepareQuestion(record);
  if (!s.learningMode && !s.replayMode) {
    s.questionPoints = prepared.points;
    s.pointsPossible = static_cast<std::int16_t>(s.pointsPossible + s.questionPoints);
  }
  if (!prepared.usable) MissingParameters();
  CurrentQuestion q;
  q.number = number;
  q.questionLines = prepared.questionLines;
  q.answerLength = prepared.answerLength;
  // The separator rule makes the field as long as the solution without its
  // blanks; the learner may type the blanks the solution is written with.
  if (prepared.decimalSeparator)
    q.answerLength = std::max<std::int16_t>(
        q.answerLength, static_cast<std::int16_t>(services::TrimRight(record.solution).size()));
  q.highestChoice = prepared.highestChoice;
  q.solution = prepared.solution;
  PrintAt("Frage:" + services::NumberText(s.currentIndex) + " -" + services::NumberText(s.sessionSize) + "  │"_cp, 1, 2,
          31);
  for (int k = 1; k <= bank::kTextLineCount; ++k)
    PrintAt(" " + record.textLines[static_cast<std::size_t>(k - 1)] + " ", k + 2, 1,
            k <= q.questionLines ? kQuestionColour : kBodyColour);
  return q;
}

// False when the wrong answers could not be appended.
bool AppendErrorProtocol() {
  const auto& s = Session();
  if (s.wrongCount < 1) return true;
  std::string lines;
  for (int k = 1; k <= s.wrongCount && static_cast<std::size_t>(k) <= s.wrongQuestions.size(); ++k)
    lines += services::NumberText(s.wrongQuestions[static_cast<std::size_t>(k - 1)]) + " \r\n";
  return services::AppendToFile(ErrorProtocolFile(Trainer().currentUser), lines);
}

// What the re-entry guard learns of a run: whether it failed while a
// question was being read and shown, and whether any question was shown.
struct RunProgress {
  bool preparing = false;
  bool shown = false;
};

// Steps 3 .. 13 of the session from currentIndex on, until it ends.
void AskQuestions(RunProgress& progress) {
  auto& s = Session();
  for (;;) {
    progress.preparing = true;
    const CurrentQuestion q = ShowNextQuestion();
    progress.preparing = false;
    progress.shown = true;
    std::string typed;
    bool right = false;
    if (EnterAnswer(q, typed, right) == AnswerEnd::kQuit) {
      SetClock(1, 72, 31, false);
      return;
    }
    if (s.learningMode && ShowFeedback(q, typed, right) == AnswerEnd::kQuit) {
      SetClock(1, 72, 31, false);
      return;
    }
    PrintAt(std::string(1600, "█"_cp[0]), 2, 1, 7);
    ++s.answeredCount;
    ++s.currentIndex;
    if (s.sessionSize == 1) {
      SetClock(1, 72, 31, false);
      return;
    }
    if (s.replayMode && s.sessionSize < s.currentIndex) {
      s.sessionSize = s.savedSessionSize;
      SetClock(1, 72, 31, false);
      return;
    }
    if (s.sessionSize >= s.currentIndex) continue;
    s.sessionFinished = true;
    SetClock(1, 72, 31, false);
    s.endTime = TimeText();
    s.endedAt = console::SecondsSinceEpoch();
    // An error file that cannot be written costs the learner nothing of the
    // session: the evaluation and its log line follow all the same, and the
    // failure is said there (a learning session has no evaluation: here).
    s.protocolUnwritten = !AppendErrorProtocol();
    if (s.protocolUnwritten && s.learningMode) {
      PrintAt(UnwrittenProtocolText(Trainer().currentUser).substr(0, kColumns - 4), 21, 5, 207);
      WaitForAnyKey();
    }
    Evaluate();
    return;
  }
}

void Run() {
  auto& s = Session();
  SessionBankHold bank;
  s.startTime = TimeText();
  s.startedAt = console::SecondsSinceEpoch();
  DrawSessionScreen();
  // Started once row 1 is drawn, so that the time shows at once.
  SetClock(1, 72, 31, true);
  // Where the last error struck before any question could be shown: a
  // second failure there would only restart into the same failure again.
  bool failedBefore = false;
  int failedIndex = 0;
  double failedEntry = 0;
  for (;;) {
    // Re-entry point.
    if (!(s.replayPending && s.answeredCount >= 1)) s.answeredCount = 0;
    RunProgress progress;
    try {
      WithErrorHandler([&] { AskQuestions(progress); });
      return;
    } catch (const SessionRestart&) {
      // The handler has made the failing entry question 1 and set
      // currentIndex to 1.
      if (progress.shown) failedBefore = false;
      if (progress.preparing) {
        const int index = s.currentIndex;
        const double entry = CurrentListEntry();
        if (failedBefore && failedIndex == index && failedEntry == entry) {
          // The same question failed again before it could be shown: end
          // with the missing-files message instead of restarting for ever.
          HandleError(services::kFileNotFound);
        }
        failedBefore = true;
        failedIndex = index;
        failedEntry = entry;
      }
      // The handler stopped the clock; the session goes on with it running.
      SetClock(1, 72, 31, true);
    }
  }
}

}  // namespace

const bank::HeldBank& SessionBank() { return *g_sessionBank; }

double CurrentListEntry() {
  const auto& s = Session();
  const auto k = static_cast<std::size_t>(s.currentIndex);
  if (s.currentIndex < 1 || k > s.questionList.size()) return 0;
  return s.questionList[k - 1];
}

std::string ErrorProtocolFile(const std::string& userName) { return userName + ".feh"; }

std::string UnwrittenProtocolText(const std::string& userName) {
  return " ACHTUNG! DIE FEHLERDATEI " + ErrorProtocolFile(userName) + " KONNTE NICHT GESCHRIEBEN WERDEN ! ";
}

void StartSession() {
  auto& s = Session();
  s.pointsEarned = 0;
  s.pointsPossible = 0;
  s.wrongCount = 0;
  s.rightCount = 0;
  s.wrongQuestions.clear();
  s.wrongAnswers.clear();
  // A new session is neither finished nor a pending replay.
  s.sessionFinished = false;
  s.protocolUnwritten = false;
  s.replayPending = false;
  ClearEvaluationFields();
  Run();
}

void RunSession() { Run(); }

}  // namespace trainer
