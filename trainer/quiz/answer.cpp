// Answer entry and checking: the answer field on row 23, the J/N prompt,
// the judgement and the feedback of learning sessions.
#include <algorithm>

#include "bank/numbers.h"
#include "console/console.h"
#include "services/cp437.h"
#include "services/settings.h"
#include "services/strings.h"
#include "toolkit/textin.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session.h"
#include "trainer/quiz/session_state.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kAnswerRow = 23;
constexpr int kAnswerColumn = 27;
// The solution field of a question is 27 characters wide: no longer answer
// can be right, and a wider field would run into the J/N prompt.
constexpr int kWidestAnswer = 27;

void PrepareAnswerRow() {
  ShowCursor(false);
  Locate(kAnswerRow, 28);
  PrintAt(std::string(50, "█"_cp[0]), kAnswerRow, 28, 7);
  PrintAt(std::string(70, "─"_cp[0]), 22, 5, 112);
  PrintAt(" Bitte Ihre Eingabe: ", kAnswerRow, 5, 79);
}

// A one-digit answer must be a choice of the question: not empty, not 0,
// not above the number of choices.
bool ValidChoice(const CurrentQuestion& q, const std::string& typed) {
  if (typed.empty() || typed == "0" || typed == "00") return false;
  return bank::IntegerValue(typed) <= q.highestChoice;
}

// The J/N prompt at (23, 55).  Returns the reply ("J", "j", "N", "n"), or
// nothing when it was left with Esc.
std::string AskConfirmation() {
  for (;;) {
    PrintAt("  RICHTIG ? (J/N):  ", kAnswerRow, 55, 79);
    Locate(kAnswerRow, 73);
    std::string reply;
    int exitCode = 0;
    toolkit::TEXTIN(reply, 1, false, false, exitCode, 78);
    if (exitCode == toolkit::kInputEsc) return {};
    if (RunHelpKey(exitCode)) continue;
    if (reply == "J" || reply == "j" || reply == "N" || reply == "n") return reply;
  }
}

// The answer field's exit code of a help key read with WaitKey, or -1.
int HelpKeyCode(int keyCode) {
  switch (-keyCode) {
    case key::kF1: return toolkit::kInputF1;
    case key::kF2: return toolkit::kInputF2;
    case key::kF3: return toolkit::kInputF3;
    case key::kF4: return toolkit::kInputF4;
    default: return -1;
  }
}

}  // namespace

bool JudgeAnswer(const CurrentQuestion& q, const std::string& typedText) {
  auto& s = Session();
  // The typed text is prepared as the solution is (blanks outside double
  // quotes removed, then the separator rule), so the session judges what
  // the replay of the error protocol shows.
  const std::string answer = bank::ApplySeparatorRule(services::RemoveBlanks(typedText)).text;
  const bool right = services::GetSettings().answerCaseIgnored ? services::SameName(answer, q.solution)
                                                                : answer == q.solution;
  if (s.replayMode) return right;
  if (right) {
    ++s.rightCount;
    s.pointsEarned = static_cast<std::int16_t>(s.pointsEarned + s.questionPoints);
  } else if (s.wrongCount < kMaxSessionQuestions) {
    ++s.wrongCount;
    const auto k = static_cast<std::size_t>(s.wrongCount);
    if (s.wrongQuestions.size() < k) s.wrongQuestions.resize(k);
    if (s.wrongAnswers.size() < k) s.wrongAnswers.resize(k);
    s.wrongQuestions[k - 1] = bank::RoundToInteger(CurrentListEntry());
    s.wrongAnswers[k - 1] = answer;
  }
  return right;
}

AnswerEnd EnterAnswer(const CurrentQuestion& q, std::string& typed, bool& right) {
  auto& s = Session();
  const bool oneDigit = q.answerLength <= 1;
  const int width = oneDigit ? 1 : std::min<int>(q.answerLength, kWidestAnswer);
  for (;;) {
    PrepareAnswerRow();
    typed.clear();
    Locate(kAnswerRow, kAnswerColumn);
    if (s.replayMode) {
      const auto k = static_cast<std::size_t>(s.currentIndex);
      typed = k >= 1 && k <= s.givenAnswers.size() ? services::RemoveBlanks(s.givenAnswers[k - 1]) : std::string();
      PrintText(typed, false);
      right = JudgeAnswer(q, typed);
      return AnswerEnd::kNext;
    }
    int exitCode = 0;
    toolkit::TEXTIN(typed, width, oneDigit, false, exitCode, 32);
    if (RunHelpKey(exitCode)) continue;
    if (exitCode == toolkit::kInputEsc) {
      if (ConfirmQuit(typed)) return AnswerEnd::kQuit;
      continue;
    }
    // Only Enter (and the keys that end the field like it) leads to the
    // prompt; the field's other exits open it again.
    if (exitCode != toolkit::kInputDone) continue;
    if (oneDigit && !ValidChoice(q, typed)) continue;
    const std::string reply = AskConfirmation();
    if (reply.empty()) continue;
    PrintAt(std::string(53, ' '), kAnswerRow, kAnswerColumn, 120);
    if (reply == "N" || reply == "n") continue;
    right = JudgeAnswer(q, typed);
    return AnswerEnd::kNext;
  }
}

AnswerEnd ShowFeedback(const CurrentQuestion& q, const std::string& typed, bool right) {
  PrintAt(" Nächste Frage - LEERTASTE drücken ! "_cp, 21, 23, 31);
  PrintAt(std::string(6, "█"_cp[0]), kAnswerRow, 5, 7);
  ShowCursor(false);
  PrintAt(typed, kAnswerRow, kAnswerColumn, 112);
  if (right) {
    PrintAt(" Richtig ! ", kAnswerRow, 40, 32);
  } else {
    PrintAt(" Falsch ! ", kAnswerRow, 43, 79);
    PrintAt(" Richtig: " + q.solution + " ", kAnswerRow, 54, 32);
  }
  for (;;) {
    const int k = WaitKey();
    if (RunHelpKey(HelpKeyCode(k))) continue;
    if (k == key::kEsc) return ConfirmQuit(typed) ? AnswerEnd::kQuit : AnswerEnd::kNext;
    if (k == key::kBlank) return AnswerEnd::kNext;
  }
}

bool ConfirmQuit(const std::string& currentAnswer) {
  auto& s = Session();
  bool quitConfirmed = false;
  SaveScreen(4);
  for (;;) {
    PrintAt(std::string(26, '*'), 19, 28, 79);
    PrintAt(" WIRKLICH BEENDEN ? (J/N) ", 20, 28, 207);
    PrintAt(std::string(26, '*'), 21, 28, 79);
    std::string k;
    while ((k = PollKey()).empty()) {
    }
    RestoreScreen(4);
    if (k == "J" || k == "j") {
      if (s.replayPending) {
        // Out of the replay and the evaluation around it.
        SetClock(1, 72, 31, false);
        throw LeaveToMainMenu{};
      }
      quitConfirmed = true;
      RevealImage(1, 1, kRows, kColumns, Trainer().mainImage, 0);
      break;
    }
    if (k == "N" || k == "n") {
      Locate(21, 21);
      PrintText(std::string(34, ' '), false);
      break;
    }
    SaveScreen(4);
  }
  if (currentAnswer.empty()) {
    if (s.replayPending) {
      s.replayPending = false;
      SetClock(1, 72, 31, false);
      throw LeaveToMainMenu{};
    }
    return quitConfirmed;
  }
  if (s.replayMode || s.learningMode) PrintAt(" Nächste Frage - LEERTASTE drücken ! "_cp, 21, 23, 23);
  return quitConfirmed;
}

}  // namespace trainer
