// The session and the answer rules in-process: a small bank in a temporary
// program directory, the session started directly with scripted keys.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "services/settings.h"
#include "support.h"
#include "toolkit/msgbox.h"
#include "toolkit/vertmenu.h"
#include "trainer/quiz/quiz.h"
#include "trainer/quiz/session.h"
#include "trainer/quiz/session_state.h"
#include "trainer/shell/state.h"

namespace {

using testsupport::FixtureQuestion;

// The questions of the answer rules:
//   1  choice of 4, solution 3
//   2  text, parameter 2 of 2, solution 12,5 (compared as 12.5, 4 long)
//   3  text of 10, solution "Ohm sches" (compared as Ohmsches)
//   4  choice of 3, solution 2, worth 3 points
std::vector<FixtureQuestion> Questions() {
  std::vector<FixtureQuestion> qs(4);
  qs[0].lines = {"Frage 1", "1 2 3 4"};
  qs[0].highestChoice = 4;
  qs[0].solution = "3";
  qs[1].lines = {"Frage 2: Wie viel Ohm?"};
  qs[1].answerLength = 2;
  qs[1].solution = "12,5";
  qs[2].lines = {"Frage 3: Welches Gesetz?"};
  qs[2].answerLength = 10;
  qs[2].solution = "Ohm sches";
  qs[3].lines = {"Frage 4"};
  qs[3].solution = "2";
  qs[3].points = "3";
  return qs;
}

class Session : public testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    oldDir_ = buf;
    std::string fragen;
    for (const auto& q : Questions()) fragen += testsupport::QuestionRecordBytes(q);
    dir_.Write("FRAGEN.DAX", fragen);
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    services::ReloadSettings();
    trainer::ResetTrainer();
    trainer::Trainer().currentUser = "eva";
    trainer::Trainer().questionCount = 4;
  }
  void TearDown() override {
    if (::chdir(oldDir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldDir_;
  }

  // A session over the list with the keys; ends when the session returns
  // or the keys run out.  Returns the exit status (-1: the session returned).
  int Run(const std::vector<double>& list, const std::string& keys) {
    auto parsed = console::ParseKeyScript(keys);
    EXPECT_EQ(parsed.error, "");
    auto backend = std::make_unique<console::ScriptedBackend>(parsed.steps, 1.8e9);
    backend_ = backend.get();
    console::Install(std::move(backend));
    toolkit::ResetMsgbox();
    toolkit::ResetVertmenu();
    auto& s = trainer::Session();
    s.questionList = list;
    s.sessionSize = static_cast<std::int16_t>(list.size());
    s.currentIndex = 1;
    // No title (the evaluation then shows nothing), its frame on the screen.
    s.titleColumn = 34;
    try {
      trainer::StartSession();
      return -1;
    } catch (const console::ProgramExit& e) {
      return e.status;
    }
  }
  // The replay of one recorded answer to question (the session state as
  // the caller set it): a snapshot of the feedback, then the space bar.
  void Replay(double question) {
    auto& s = trainer::Session();
    s.learningMode = s.replayMode = true;
    auto parsed = console::ParseKeyScript("snapshot\nSpace\n");
    auto backend = std::make_unique<console::ScriptedBackend>(parsed.steps, 1.8e9);
    backend_ = backend.get();
    console::Install(std::move(backend));
    s.titleColumn = 32;
    s.questionList = {question};
    s.sessionSize = 1;
    s.currentIndex = 1;
    s.answeredCount = 0;
    trainer::RunSession();
  }
  std::vector<testsupport::ScreenShot> Snapshots() const {
    std::string all;
    for (auto& s : backend_->Snapshots()) all += s;
    return testsupport::ParseScreenFile(all);
  }

  testsupport::TempDir dir_;
  std::string oldDir_;
  console::ScriptedBackend* backend_ = nullptr;
};

struct AnswerCase {
  int question;
  const char* keys;
  int right, wrong;
  int pointsEarned;
  const char* wrongAnswer;  // recorded for a wrong answer
};

TEST_F(Session, AnswerRules) {
  const AnswerCase cases[] = {
      // Choice of 4: 7, 0 and an empty Enter re-open the field; 3 opens the prompt at once.
      {1, "text 7\ntext 3\ntext J", 1, 0, 1, ""},
      {1, "text 0\nEnter\ntext 3\ntext j", 1, 0, 1, ""},
      {1, "text x\ntext 3\ntext J", 1, 0, 1, ""},  // refused with the field's tune
      // N re-opens the field; Esc in the prompt too; nothing is judged meanwhile.
      {1, "text 3\ntext N\ntext 2\ntext J", 0, 1, 0, "2"},
      {1, "text 3\nEsc\ntext 1\ntext J", 0, 1, 0, "1"},
      {1, "text 3\ntext x\ntext n\ntext 4\ntext J", 0, 1, 0, "4"},  // other replies ask again
      // The separator rule: 12,5 and 12.5 are both 12.5; the field is 4 long.
      {2, "text 12,5\ntext J", 1, 0, 1, ""},
      {2, "text 12.5\ntext J", 1, 0, 1, ""},
      {2, "text 1,25\ntext J", 0, 1, 0, "1.25"},
      {2, "text 12\nEnter\ntext J", 0, 1, 0, "12"},
      // Blanks outside double quotes are removed from the answer as from the
      // solution; case counts.
      {3, "text Ohm sches\nEnter\ntext J", 1, 0, 1, ""},
      {3, "text Ohmsches\nEnter\ntext J", 1, 0, 1, ""},
      {3, "text ohm sches\nEnter\ntext J", 0, 1, 0, "ohmsches"},
      // Keys that end the field otherwise (cursor up) open it again.
      {3, "text abc\nUp\ntext Ohmsches\nEnter\ntext J", 1, 0, 1, ""},
      // Points of the question.
      {4, "text 2\ntext J", 1, 0, 3, ""},
      {4, "text 1\ntext J", 0, 1, 0, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // A one-question session ends after the judgement.
    EXPECT_EQ(Run({static_cast<double>(c.question)}, c.keys), -1);
    const auto& s = trainer::Session();
    EXPECT_EQ(s.rightCount, c.right);
    EXPECT_EQ(s.wrongCount, c.wrong);
    EXPECT_EQ(s.pointsEarned, c.pointsEarned);
    EXPECT_EQ(s.pointsPossible, c.question == 4 ? 3 : 1);
    EXPECT_EQ(s.answeredCount, 1);
    if (c.wrong == 1) {
      ASSERT_EQ(s.wrongQuestions.size(), 1u);
      EXPECT_EQ(s.wrongQuestions[0], c.question);
      EXPECT_EQ(s.wrongAnswers[0], c.wrongAnswer);
    }
    EXPECT_FALSE(dir_.Exists("EVA.FEH"));  // no end steps in a one-question session
  }
}

// With a separator the field is as long as the solution without its
// blanks; it still takes the solution as it is written, blanks and all.
TEST_F(Session, ASolutionWithSeparatorAndBlanksCanBeTypedAsWritten) {
  FixtureQuestion q;
  q.lines = {"Hauptstadt der USA?"};
  q.answerLength = 10;
  q.solution = "Washington, D.C.";
  dir_.Write("FRAGEN.DAX", testsupport::QuestionRecordBytes(q));
  trainer::Trainer().questionCount = 1;
  for (const char* keys : {"text Washington, D.C.\ntext J", "text Washington,D.C.\nEnter\ntext J"}) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(Run({1}, keys), -1);
    EXPECT_EQ(trainer::Session().rightCount, 1);
    EXPECT_EQ(trainer::Session().wrongCount, 0);
  }
}

TEST_F(Session, TheSettingAntwortenGrossKleinDecidesWhetherCaseCounts) {
  const struct {
    const char* setting;
    const char* typed;
    bool right;
  } cases[] = {
      {"genau", "ohmsches", false}, {"egal", "ohmsches", true},  {"egal", "OHM SCHES", true},
      {"", "OHMSCHES", false},      {"egal", "Ohmsche", false},  {"irgendwas", "ohmsches", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + c.typed);
    dir_.Write("SAPIENTRON.INI", std::string("antworten_gross_klein = ") + c.setting + "\n");
    services::ReloadSettings();
    EXPECT_EQ(Run({3}, std::string("text ") + c.typed + "\nEnter\ntext J"), -1);
    EXPECT_EQ(trainer::Session().rightCount, c.right ? 1 : 0);
  }
  dir_.Remove("SAPIENTRON.INI");
  services::ReloadSettings();
}

// What the session judged right, the replay of the error protocol shows as
// right, and the other way round: both prepare the answer alike.
TEST_F(Session, SessionAndReplayJudgeTheSameAnswerAlike) {
  for (const char* answer : {"Ohm sches", "Ohmsches", "ohm sches", "Oh m sches"}) {
    SCOPED_TRACE(answer);
    auto& s = trainer::Session();
    s = trainer::SessionState{};
    Run({3}, std::string("text ") + answer + "\nEnter\ntext J");
    const bool judged = s.rightCount == 1;
    s = trainer::SessionState{};
    s.givenAnswers = {answer};
    Replay(3);
    const auto shots = Snapshots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].Contains(" Richtig ! "), judged);
    EXPECT_EQ(shots[0].Contains(" Falsch ! "), !judged);
  }
}

TEST_F(Session, FieldAndPromptOnRow23) {
  Run({1}, "text 7\nsnapshot\ntext 3\nsnapshot\ntext N\nsnapshot\n");
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  // 7 is above the choices: the field is empty again, no prompt.
  EXPECT_EQ(shots[0].Text(23, 27, 1), " ");
  EXPECT_EQ(shots[0].Attr(23, 27), 32);
  EXPECT_EQ(shots[0].Text(23, 55, 9), "█████████");
  // 3: the prompt with its field at (23, 73).
  EXPECT_EQ(shots[1].Text(23, 27, 1), "3");
  EXPECT_EQ(shots[1].Text(23, 55, 20), "  RICHTIG ? (J/N):  ");
  EXPECT_EQ(shots[1].Attr(23, 55), 79);
  EXPECT_EQ(shots[1].Attr(23, 73), 78);
  // N: row 23 prepared again.
  EXPECT_EQ(shots[2].Text(23, 27, 1), " ");
  EXPECT_EQ(shots[2].Text(23, 5, 21), " Bitte Ihre Eingabe: ");
  EXPECT_EQ(shots[2].Text(23, 55, 9), "█████████");
}

TEST_F(Session, QuitBoxWaitsForJOrN) {
  struct QuitCase {
    const char* keys;
    bool quit;  // the session returned without judging
  };
  const QuitCase cases[] = {
      {"Esc\ntext x\nsnapshot\ntext N\nsnapshot\ntext 3\ntext J\n", false},  // x asks again
      {"Esc\nF1\nsnapshot\ntext n\nsnapshot\ntext 3\ntext J\n", false},
      {"Esc\nSpace\nsnapshot\ntext j\n", true},  // the session returns at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Run({1}, c.keys), -1);
    auto shots = Snapshots();
    ASSERT_EQ(shots.size(), c.quit ? 1u : 2u);
    // After the other key the box is still there, drawn anew.
    EXPECT_EQ(shots[0].Text(20, 28, 26), " WIRKLICH BEENDEN ? (J/N) ");
    EXPECT_EQ(shots[0].Attr(20, 28), 207);
    const auto& s = trainer::Session();
    EXPECT_EQ(s.answeredCount, c.quit ? 0 : 1);
    EXPECT_EQ(s.rightCount, c.quit ? 0 : 1);
    if (c.quit) continue;
    EXPECT_FALSE(shots[1].Contains("WIRKLICH"));
    EXPECT_EQ(shots[1].Text(23, 27, 1), " ");  // the same question, the field empty
    EXPECT_EQ(shots[1].Text(3, 2, 7), "Frage 1");
  }
}

TEST_F(Session, LongerAnswersThanTheSolutionFieldCannotBeTyped) {
  // 12,50 cannot be typed into the 4-character field of 12,5; judged, it is wrong.
  trainer::Session().replayMode = false;
  trainer::CurrentQuestion q;
  q.solution = "12.5";
  EXPECT_FALSE(trainer::JudgeAnswer(q, "12,50"));
  EXPECT_TRUE(trainer::JudgeAnswer(q, "12,5"));
}

TEST_F(Session, ReplayShowsTheRecordedAnswerAndCountsNothing) {
  auto& s = trainer::Session();
  s.givenAnswers = {"4"};
  s.rightCount = 2;
  s.wrongCount = 1;
  s.wrongQuestions = {1};
  s.wrongAnswers = {"4"};
  Replay(1);
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(23, 27, 1), "4");
  EXPECT_EQ(shots[0].Text(23, 43, 10), " Falsch ! ");
  EXPECT_EQ(shots[0].Text(23, 54, 12), " Richtig: 3 ");
  EXPECT_FALSE(shots[0].Contains("RICHTIG ?"));
  EXPECT_EQ(s.rightCount, 2);
  EXPECT_EQ(s.wrongCount, 1);
  EXPECT_EQ(s.wrongQuestions.size(), 1u);
}

TEST_F(Session, MissingQuestionEndsTheTrainer) {
  for (double q : {0.0, 5.0}) {
    SCOPED_TRACE(q);
    EXPECT_EQ(Run({q}, "snapshot\nSpace\n"), console::kExitRefused);
    auto shots = Snapshots();
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].Text(12, 10, 64), " Fehler ! Es wurde auf eine nicht vorhandene Frage zugegriffen. ");
    EXPECT_EQ(shots[0].Attr(12, 10), 78);
    EXPECT_FALSE(console::ClockRunning());
  }
}

// A number that is no record (0.4, -3), and in a keyword session any number
// that is no question of the bank, is the keyword error: the error
// handler's box on row 3, then question 1.
TEST_F(Session, NumberThatIsNoRecordShowsTheKeywordErrorThenQuestionOne) {
  struct Case {
    double number;
    bool keyword;
  } cases[] = {{0.4, false}, {-1, false}, {-3, false}, {0.4, true}, {-3, true}, {0, true}, {5, true}, {99, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + (c.keyword ? " keyword" : " exam"));
    trainer::Session().learningMode = c.keyword;
    EXPECT_EQ(Run({c.number, 4}, "snapshot\nSpace\nsnapshot\n"), console::kExitKeysExhausted);
    auto shots = Snapshots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].Text(3, 18, 1), "╔");
    EXPECT_EQ(shots[0].Text(4, 20, 40), "FEHLER! Es wurde ein Stichwort ohne     ");
    EXPECT_TRUE(shots[0].Contains("gültige Parameter aufgerufen."));
    EXPECT_EQ(shots[0].Attr(4, 20), 79);
    EXPECT_FALSE(shots[0].Contains("nicht vorhandene Frage"));
    EXPECT_EQ(shots[1].Text(3, 2, 7), "Frage 1");
    EXPECT_EQ(shots[1].Text(1, 2, 14), "Frage: 1 - 2  ");
    EXPECT_TRUE(console::ClockRunning());
  }
}

TEST_F(Session, MissingParameterEndsTheTrainer) {
  auto qs = Questions();
  qs[0].questionLines = 0;  // the text lines are there, parameter 1 is not
  dir_.Write("FRAGEN.DAX", testsupport::QuestionRecordBytes(qs[0]));
  EXPECT_EQ(Run({1}, "snapshot\nSpace\n"), console::kExitRefused);
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(12, 15, 52), " Es fehlen Zusatzparameter für die gewählte Frage ! ");
  EXPECT_EQ(console::ScreenCharAt(1, 1), "█"_cp[0] & 0xFF);
  EXPECT_EQ(console::ScreenAttrAt(13, 40), 0);
}

TEST_F(Session, ErrorProtocolGetsTheWrongAnswersOfAFinishedSession) {
  // Two questions, both wrong: " 1 " and " 4 " appended to the existing file.
  dir_.Write("EVA.FEH", " 7 \r\n");
  // Without a title the evaluation shows nothing and returns.
  EXPECT_EQ(Run({1, 4}, "text 1\ntext J\ntext 1\ntext J\n"), -1);
  EXPECT_EQ(dir_.Read("EVA.FEH"), " 7 \r\n 1 \r\n 4 \r\n");
  EXPECT_TRUE(trainer::Session().sessionFinished);
  EXPECT_EQ(trainer::Session().endTime, trainer::Session().startTime);  // the scripted clock stood still
}

// A keyword session has no evaluation to say it: the session says itself
// that its wrong answers did not reach the error file, and then ends as
// usual instead of starting again.
TEST_F(Session, UnwritableErrorFileIsSaidAtTheEndOfALearningSession) {
  ASSERT_EQ(::mkdir(dir_.File("EVA.FEH").c_str(), 0755), 0);
  trainer::Session().learningMode = true;
  EXPECT_EQ(Run({1, 4}, "text 1\ntext J\nSpace\ntext 1\ntext J\nSpace\nsnapshot\nSpace\n"), -1);
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].Text(21, 5, 68), " ACHTUNG! DIE FEHLERDATEI eva.feh KONNTE NICHT GESCHRIEBEN WERDEN ! ");
  EXPECT_EQ(shots[0].Attr(21, 5), 207);
  EXPECT_TRUE(trainer::Session().sessionFinished);
  EXPECT_EQ(trainer::Session().wrongCount, 2);
}

// An error that strikes question 1 every time: the handler restarts the
// session at question 1 once, the second time the trainer ends with the
// missing-files message instead of restarting for ever.
TEST_F(Session, RepeatedFailureAtTheFirstQuestionEndsTheRestarts) {
  // No file can be opened any more: reading the record fails (too many
  // handles), while the file itself is there.
  const int lowestFree = ::dup(0);
  ASSERT_GE(lowestFree, 0);
  ::close(lowestFree);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  const int status = Run({3, 2}, "Space\nsnapshot\nSpace\nsnapshot\nSpace\nSpace\nSpace\n");
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(status, console::kExitRefused);
  auto shots = Snapshots();
  ASSERT_EQ(shots.size(), 2u);
  // After the first failure the session is at question 1 again (the failing
  // entry became question 1); the second failure there shows the box.
  EXPECT_EQ(trainer::Session().currentIndex, 1);
  EXPECT_EQ(trainer::Session().questionList[0], 1);
  EXPECT_FALSE(shots[0].Contains("ACHTUNG!"));
  EXPECT_TRUE(shots[1].Contains(" ACHTUNG! ES SIND NICHT ALLE BENÖTIGTEN DATEIEN VORHANDEN. "));
  EXPECT_EQ(console::ReadScreenText(1, 1, 8), "FEHLER: ");
}

}  // namespace
