// Paging through questions: marking a topic's questions into the exam,
// reviewing the exam, and deleting it.
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "composer/composer.h"
#include "composer/internal.h"
#include "console/console.h"
#include "console/handover.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"

namespace composer {

namespace {

constexpr int kQuestionColour = 0x20;  // black on green
constexpr int kBodyColour = 0x70;      // black on light grey

void DrawBrowseScreen(BrowseMode mode) {
  const auto& st = State();
  Write(std::string(80, ' '), 1, 1, 23);
  // The title between blanks at the title column; a review has a title
  // and column of its own.
  if (mode == BrowseMode::kReview)
    Write(" " + "│ KLAUSUR BETRACHTEN │"_cp + " ", 1, 28, 79);
  else
    Write(" " + st.title + " ", 1, st.titleColumn, 79);
  Write(Run("█"_cp, 1840), 2, 1, 7);
  Write(Run("─"_cp, 70), 2, 5, 113);
  Write(Run("─"_cp, 70), 24, 5, 113);
  Write(Run("█"_cp, 80), 25, 1, 1);
}

void BlankQuestionArea() { Write(Run("█"_cp, 1600), 2, 1, 7); }

// A list entry that is no question of the bank: the browse ends there.
[[noreturn]] void NoSuchQuestion() {
  Write(" Keine Klausur-Datei vorhanden... ", 12, 24, 79);
  services::CloseAllFiles();
  WaitAnyKey();
  throw BackToMainScreen{};
}

// A question that lacks its parameters cannot be judged by the trainer;
// the user is sent to konfig to repair it.
[[noreturn]] void MissingParameters() {
  Write(" Es fehlen Zusatzparameter für die gewählte Frage ! "_cp, 12, 15, 79);
  Write(" Mit KONFIG.EXE (Textedit) den Fehler beseitigen...  ", 13, 15, 79);
  services::CloseAllFiles();
  WaitAnyKey();
  console::ClearScreen();
  Write(Run("█"_cp, console::kCells), 1, 1, 0);
  console::SetColour(7, 0);
  console::StartKonfig();
}

// Shows the question at the current index; ends the browse when it is not
// in the bank or cannot be asked.
void ShowQuestion(BrowseMode mode) {
  auto& st = State();
  st.questionCount = bank::QuestionCount();
  std::size_t at = static_cast<std::size_t>(st.index - 1);
  int n = at < st.browseList.size() ? st.browseList[at] : 0;
  if (n <= 0 || n > st.questionCount) NoSuchQuestion();
  bank::QuestionRecord record = bank::ReadQuestion(n);
  bank::PreparedQuestion prepared = bank::PrepareQuestion(record);
  // The trainer's rule: a question is usable when its prepared solution is
  // not empty and parameters 1, 2 and 3 are not zero.  (A text solution
  // reads as the number 0, and is a good solution all the same.)
  if (!prepared.usable) MissingParameters();

  std::string heading = "FRAGE:";
  if (mode == BrowseMode::kReview)
    heading += services::NumberText(st.index) + " -" +
               services::NumberText(static_cast<long long>(st.browseList.size()));
  else
    heading += services::NumberText(st.firstQuestion + st.index - 1) + " -" + services::NumberText(st.lastQuestion);
  Write(heading, 1, 2, 31);
  Write(Run("█"_cp, 5), 1, 76, 1);
  Write("MARKIERTE FRAGEN:" + services::NumberText(st.marked), 1, 60, 31);

  for (int k = 1; k <= bank::kTextLineCount; ++k) {
    int colour = k <= prepared.questionLines ? kQuestionColour : kBodyColour;
    Write(" " + record.textLines[static_cast<std::size_t>(k - 1)] + " ", k + 2, 1, colour);
  }
  console::ShowCursor(false);
  Write(std::string(50, ' '), 23, 30, 120);
  Write(Run("─"_cp, 70), 22, 5, 113);
  Write(" Übernahme zur Klausur (J/N) ? "_cp, 23, 24, 79);
}

// The exam already holds as many numbers as the trainer and the review
// read: a further mark would be in the file but in no exam.  A file that
// cannot be read is left to the append, which meets the same fault and
// handles it.
bool ExamIsFull() {
  if (!services::FindFile(kExamFile)) return false;
  try {
    return bank::ReadExamList(kExamFile).size() >= static_cast<std::size_t>(kMaxExamNumbers);
  } catch (const services::FileError&) {
    return false;
  }
}

// The refusal stands over the prompt row until a key is pressed; the row
// is then as it was, for the next question's prompt.
void RefuseMark() {
  console::CellBuffer row;
  console::SaveRect(23, 1, 23, console::kColumns, row);
  Write(" Die Klausur hat schon 200 Fragen - keine weitere Übernahme möglich. "_cp, 23, 6, 79);
  WaitAnyKey();
  console::RestoreRect(23, 1, 23, console::kColumns, row);
}

enum class Answer { kTake, kSkip, kLeave };

// The keys of the question prompt.  In marking mode J takes the question,
// N, Enter and blank pass it; in review mode J, Enter and blank keep it
// and N drops it.  ESC leaves.  Other keys are ignored.
Answer AskForQuestion(BrowseMode mode) {
  for (;;) {
    int k = WaitAnyKey();
    if (k == console::key::kEsc) return Answer::kLeave;
    if (k == 'J' || k == 'j') return Answer::kTake;
    if (k == 'N' || k == 'n') return Answer::kSkip;
    if (k == console::key::kEnter || k == console::key::kBlank)
      return mode == BrowseMode::kReview ? Answer::kTake : Answer::kSkip;
  }
}

void RemoveIfPresent(const char* file) {
  if (services::FileExists(file)) services::RemoveFile(file);
}

// The end of a review that went through the whole list: the numbers kept
// replace the exam in one step, so the exam file is never missing or half
// written; a review that dropped every question leaves no exam.  When a
// keep could not be written the copy misses a question: the exam stays as
// it was.
void FinishReview() {
  auto& st = State();
  if (st.reviewAppendFailed) {
    RemoveIfPresent(kReviewFile);
    return;
  }
  // A read-only exam stays as it is, also when every question was dropped.
  if (!services::WritableInPlace(kExamFile)) {
    int code = services::LastErrorCode();
    RemoveIfPresent(kReviewFile);
    RefuseUnchanged("KLAUSUR.NUR DARF NICHT GEÄNDERT WERDEN"_cp, code);
  }
  if (!services::FileExists(kReviewFile)) {
    RemoveIfPresent(kExamFile);
    return;
  }
  std::string kept;
  {
    services::FileLock lock(kReviewFile, services::FileLock::kShared, false);
    if (!lock.Held() || !services::ReadAll(lock.Fd(), kept)) HandleFileError(services::LastErrorCode(), kOpOther);
  }
  services::FileLock examLock(kExamFile, services::FileLock::kExclusive, true);
  if (!services::ReplaceFile(kExamFile, kept)) {
    HandleFileError(services::LastErrorCode(), kOpOther);
    return;
  }
  services::RemoveFile(kReviewFile);
}

}  // namespace

void BrowseQuestions(BrowseMode mode) {
  auto& st = State();
  st.mode = mode;
  DrawBrowseScreen(mode);
  const bool single = st.browseList.size() == 1;
  for (;;) {
    ShowQuestion(mode);
    Answer answer = AskForQuestion(mode);
    if (answer == Answer::kLeave) return;
    int n = st.browseList[static_cast<std::size_t>(st.index - 1)];
    if (mode == BrowseMode::kMarking) {
      if (answer == Answer::kTake) {
        if (ExamIsFull())
          RefuseMark();
        else if (AppendExamNumber(kExamFile, n, kOpAppendExam))
          ++st.marked;
      }
    } else if (answer == Answer::kTake) {
      if (!AppendExamNumber(kReviewFile, n, kOpAppendReview)) st.reviewAppendFailed = true;
    } else {
      if (single) {
        if (!services::WritableInPlace(kExamFile))
          RefuseUnchanged("KLAUSUR.NUR DARF NICHT GELÖSCHT WERDEN"_cp, services::LastErrorCode());
        RemoveIfPresent(kExamFile);
        st.marked = 0;
      }
      --st.marked;
    }
    BlankQuestionArea();
    ++st.index;
    if (single) {
      // Nothing is taken over from a one-entry review: J left the exam as
      // it is, N deleted it.
      if (mode == BrowseMode::kReview) RemoveIfPresent(kReviewFile);
      return;
    }
    if (st.index > static_cast<int>(st.browseList.size())) break;
  }
  if (mode == BrowseMode::kReview) FinishReview();
}

void ReviewExam() {
  auto& st = State();
  // A copy left by an interrupted review belongs to no review of ours.
  RemoveIfPresent(kReviewFile);
  st.reviewAppendFailed = false;
  st.browseList.clear();
  if (services::FileExists(kExamFile)) st.browseList = bank::ReadExamList(kExamFile);
  st.index = 1;
  BrowseQuestions(BrowseMode::kReview);
}

void DeleteExam() {
  auto& st = State();
  if (!services::FileExists(kExamFile)) {
    Write(" Klausur-Datei nicht vorhanden...", 23, 24, 79);
    WaitAnyKey();
    return;
  }
  Write(" Wirklich löschen (J/N) ? "_cp, 23, 27, 79);
  for (;;) {
    int k = WaitAnyKey();
    if (k == 'J' || k == 'j') {
      if (!services::RemoveFile(kExamFile)) HandleFileError(services::LastErrorCode(), kOpOther);
      st.marked = 0;
      return;
    }
    if (k == 'N' || k == 'n' || k == console::key::kEsc) return;
  }
}

}  // namespace composer
