// The PRÜFUNG commands as whole-program runs: sapi_5a in scripted mode in a
// copy of the fixture installation, from the login to the end of the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "services/cp437.h"
#include "support.h"
#include "viewer/pcxencode.h"

namespace {

using testsupport::RunResult;
using testsupport::ScreenShot;
using testsupport::TempDir;

// A new user registers and logs in; then the PRÜFUNG entry (0 GESAMTPRÜFUNG,
// 1 STICHWORTE, 2 THEMEN, 3 KLAUSUR) is chosen.
std::string Command(int entry) {
  std::string keys = "Enter\ntext anna\nEnter\ntext pw\nEnter\ntext J\nRight\n";
  for (int i = 0; i < entry; ++i) keys += "Down\n";
  return keys + "Enter\n";
}
const int kWholeBank = 0, kKeywords = 1, kTopics = 2, kPrepared = 3;

// A choice answer: the digit, then J at the prompt.
std::string Answer(int digit) { return "text " + std::to_string(digit) + "\ntext J\n"; }

// The fixture's question n has the solution n % 3 + 1.
int Solution(int n) { return n % 3 + 1; }

class Flow : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFixtureInstallation(dir_);
    testsupport::WriteSessionFixture(dir_);
  }
  RunResult Run(const std::string& keys, const std::map<std::string, std::string>& env = {}) {
    RunResult r = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + keys, "22.12.2026 09:00:00", env);
    EXPECT_FALSE(r.screens.empty()) << r.errorOutput;
    return r;
  }
  TempDir dir_;
};

// Characters of a UTF-8 text.
int Len(const std::string& utf8) {
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}
// The screen text at (row, col) as long as the expected text.
std::string At(const ScreenShot& s, int row, int col, const std::string& like) { return s.Text(row, col, Len(like)); }

// The question on a session screen: the number in "Frage n: ..." on row 3.
int QuestionOn(const ScreenShot& s) {
  const std::string row = s.Text(3, 2, 12);
  if (row.rfind("Frage ", 0) != 0) return 0;
  return std::stoi(row.substr(6));
}

bool SessionScreen(const ScreenShot& s) {
  return At(s, 25, 2, " F1 > ERLÄUTERUNG │ ") == " F1 > ERLÄUTERUNG │ " &&
         At(s, 23, 5, " Bitte Ihre Eingabe: ") == " Bitte Ihre Eingabe: ";
}
bool EvaluationScreen(const ScreenShot& s) { return s.Contains("*** SAPIENTRON-AUSWERTUNG ***"); }
bool MainMenu(const ScreenShot& s) { return s.Text(1, 2, 9) == "ANMELDUNG" && s.Contains("MENÜAUSWAHL MIT"); }
bool KeywordScreen(const ScreenShot& s) { return At(s, 1, 1, " STICHWORT-WAHL:   ") == " STICHWORT-WAHL:   "; }

TEST_F(Flow, WholeBankExamFromStartToEnd) {
  std::string keys = Command(kWholeBank) + "Enter\n";  // 5 Fragen
  for (int i = 0; i < 5; ++i) keys += "snapshot\n" + Answer(1);
  RunResult r = Run(keys + "snapshot\n");
  ASSERT_EQ(r.screens.size(), 7u);
  std::vector<int> asked;
  for (int i = 0; i < 5; ++i) {
    const ScreenShot& s = r.screens[static_cast<std::size_t>(i)];
    SCOPED_TRACE(i);
    ASSERT_TRUE(SessionScreen(s));
    asked.push_back(QuestionOn(s));
    const std::string counter = "Frage: " + std::to_string(i + 1) + " - 5  │";
    EXPECT_EQ(At(s, 1, 2, counter), counter);
    EXPECT_EQ(s.Attr(1, 2), 31);
    EXPECT_EQ(At(s, 1, 34, "│ GESAMTPRÜFUNG │"), "│ GESAMTPRÜFUNG │");
    EXPECT_EQ(s.Attr(1, 34), 79);
    EXPECT_EQ(At(s, 1, 69, "│"), "│");
    EXPECT_EQ(At(s, 1, 72, "09:00:00"), "09:00:00");
    EXPECT_EQ(s.Attr(1, 72), 31);
    EXPECT_EQ(At(s, 25, 64, " [ESC] > ZURÜCK  "), " [ESC] > ZURÜCK  ");
    // Line 1 is the question proper, the choices are body text.
    EXPECT_EQ(s.Attr(3, 1), 32);
    EXPECT_EQ(s.Attr(5, 2), 112);
    EXPECT_EQ(At(s, 5, 2, "1 = erste Antwort"), "1 = erste Antwort");
    EXPECT_EQ(s.Attr(23, 5), 79);
  }
  // Five different questions of the bank.
  EXPECT_EQ(std::set<int>(asked.begin(), asked.end()).size(), 5u);
  for (int q : asked) EXPECT_TRUE(q >= 1 && q <= 20) << q;
  // The normal end: the wrong answers in the error protocol, in asking
  // order, then the evaluation.
  std::string protocol;
  for (int q : asked)
    if (Solution(q) != 1) protocol += " " + std::to_string(q) + " \r\n";
  EXPECT_EQ(dir_.Read("ANNA.FEH"), protocol);
  EXPECT_TRUE(EvaluationScreen(r.screens[5]));
}

TEST_F(Flow, EscInTheSelectionMenusGoesBackToTheMenu) {
  struct EscCase {
    int entry;
    const char* keys;
  };
  const EscCase cases[] = {{kWholeBank, "sleep 2\nsnapshot\nEsc\n"},
                           {kTopics, "sleep 2\nsnapshot\nEsc\n"},
                           {kTopics, "Enter\nsleep 2\nsnapshot\nEsc\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string command = Command(c.entry);
    command.resize(command.size() - 6);  // without the final Enter
    RunResult r = Run(command + "snapshot\nEnter\n" + c.keys + "snapshot\n");
    ASSERT_EQ(r.screens.size(), 4u);
    // The time on the status line runs on while a menu waits.
    EXPECT_EQ(r.screens[1].Text(25, 71, 8), "09:00:02");
    EXPECT_TRUE(MainMenu(r.screens[2]));
    for (int row = 1; row <= 24; ++row) EXPECT_EQ(r.screens[2].Row(row), r.screens[0].Row(row)) << row;
    EXPECT_FALSE(dir_.Exists("ANNA.FEH"));
  }
}

TEST_F(Flow, MissingSelectionFilesShowTheirMessages) {
  struct MessageCase {
    const char* file;
    const char* content;  // nullptr: the file is missing
    int entry;
    int col, attr;
    std::string text;
  };
  const std::string themen = " Es wurde keine Themenauswahl installiert... ";
  const std::string verz = " Es wurde keine Stichwort-Abfrage installiert... ";
  const std::string stichwt = " Die Datei STICHWT.DAX fehlt... ";
  const MessageCase cases[] = {
      {"THEMEN.DAX", nullptr, kTopics, 18, 79, themen},
      {"THEMEN.DAX", "", kTopics, 18, 79, themen},
      {"VERZ.DAX", nullptr, kKeywords, 17, 79, verz},
      {"VERZ.DAX", "", kKeywords, 17, 79, verz},
      {"STICHWT.DAX", nullptr, kKeywords, 25, 78, stichwt},
      // 41 bytes are less than half a record: no record at all.
      {"STICHWT.DAX", "3   5   9   2                            ", kKeywords, 25, 78, stichwt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.content ? " empty" : " missing"));
    testsupport::WriteFixtureInstallation(dir_);
    testsupport::WriteSessionFixture(dir_);
    if (c.content)
      dir_.Write(c.file, c.content);
    else
      dir_.Remove(c.file);
    RunResult r = Run(Command(c.entry) + "snapshot\nSpace\nsnapshot\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_EQ(At(r.screens[0], 23, c.col, c.text), c.text);
    EXPECT_EQ(r.screens[0].Attr(23, c.col), c.attr);
    EXPECT_TRUE(MainMenu(r.screens[1]));
    EXPECT_FALSE(r.screens[1].Contains(c.text));
  }
}

TEST_F(Flow, SizeMenusWithoutAUsableSizeAreRefused) {
  struct SizeCase {
    const char* name;
    const char* file;
    std::string content;
    std::string keys;  // from the main menu to the Enter in the size menu
  };
  // A topic chosen and left in its size menu leaves its size behind; the
  // size menu of the whole bank must not start a session of that size.
  const std::string topicThenWholeBank = Command(kTopics) + "Enter\nEsc\nUp\nUp\nEnter\nEnter\n";
  const SizeCase cases[] = {
      {"size entry without digits", "ANZFRAGN.DAX", "alle Fragen\r\n", Command(kWholeBank) + "Enter\n"},
      {"bank size file without an item", "ANZFRAGN.DAX", "\x1a\r\n", topicThenWholeBank},
      {"topic size entry without digits", "THMFRAG.DAX", "alle Fragen\r\n", Command(kTopics) + "Enter\nEnter\n"},
      // Not the whole topic either.
      {"empty topic size file", "THMFRAG.DAX", "", Command(kTopics) + "Enter\nEnter\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteFixtureInstallation(dir_);
    dir_.Write(c.file, c.content);
    RunResult r = Run(c.keys + "snapshot\nSpace\nsnapshot\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_TRUE(r.screens[0].Contains(" Diese Auswahl enthält keine einzige Frage... "));
    EXPECT_FALSE(SessionScreen(r.screens[0]));
    EXPECT_TRUE(MainMenu(r.screens[1]));
    EXPECT_FALSE(SessionScreen(r.screens[1]));
  }
}

TEST_F(Flow, BankSizeAboveTheBankRestartsTheTrainer) {
  dir_.Write("ANZFRAGN.DAX", "30 Fragen\r\n");
  RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nSpace\n" + testsupport::TitleKey() +
                    "snapshot\nRight\nEnter\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 4u);
  const ScreenShot& message = r.screens[0];
  EXPECT_EQ(At(message, 12, 6, " Es können nicht mehr Fragen gestellt werden als vorhanden sind !!! "),
            " Es können nicht mehr Fragen gestellt werden als vorhanden sind !!! ");
  EXPECT_EQ(At(message, 14, 6, " Aus Gründen der Betriebssicherheit wird das Programm abgebrochen.  "),
            " Aus Gründen der Betriebssicherheit wird das Programm abgebrochen.  ");
  EXPECT_EQ(At(message, 16, 26, " - Weiter mit jeder Taste - "), " - Weiter mit jeder Taste - ");
  EXPECT_EQ(message.Attr(12, 6), 79);
  // The start-up again, with everything forgotten: nobody is logged in.
  EXPECT_TRUE(MainMenu(r.screens[1]));
  EXPECT_TRUE(r.screens[2].Contains("Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !"));
}

TEST_F(Flow, TopicExamOfTheWholeTopicAsksEveryQuestionOnce) {
  // Topic 1 (questions 1 .. 10) and its size menu's "10 Fragen".
  std::string keys = Command(kTopics) + "snapshot\nEnter\nsnapshot\nDown\nDown\nEnter\n";
  for (int i = 0; i < 10; ++i) keys += "snapshot\n" + Answer(Solution(1));
  RunResult r = Run(keys);
  ASSERT_GE(r.screens.size(), 12u);
  // The topic menu at (6, 23) and the size menu at (10, 50).
  EXPECT_EQ(At(r.screens[0], 7, 25, "Erste Gruppe"), "Erste Gruppe");
  EXPECT_EQ(At(r.screens[0], 6, 23, "╔"), "╔");
  EXPECT_EQ(At(r.screens[1], 11, 52, "3 Fragen"), "3 Fragen");
  std::set<int> asked;
  for (std::size_t i = 2; i < 12; ++i) {
    ASSERT_TRUE(SessionScreen(r.screens[i])) << i;
    asked.insert(QuestionOn(r.screens[i]));
    // The title frame at the integer part of 40 - 12 / 2.
    EXPECT_EQ(At(r.screens[i], 1, 34, "│ Erste Gruppe │"), "│ Erste Gruppe │");
    const std::string counter = "Frage: " + std::to_string(i - 1) + " - 10  │";
    EXPECT_EQ(At(r.screens[i], 1, 2, counter), counter) << i;
  }
  EXPECT_EQ(asked, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_TRUE(EvaluationScreen(r.Final()));
}

TEST_F(Flow, TopicWithInvalidRangeShowsItsMessageAndTheMainScreen) {
  dir_.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n30  21   Dritte Gruppe\r\n");
  RunResult r = Run(Command(kTopics) + "Down\nEnter\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  const ScreenShot& message = r.screens[0];
  EXPECT_EQ(At(message, 21, 5, " Fehler ! Dem Themenbereich wurden ungültige VON/BIS Zahlen zugeordnet. "), " Fehler ! Dem Themenbereich wurden ungültige VON/BIS Zahlen zugeordnet. ");
  EXPECT_EQ(At(message, 22, 5, "         Bitte überprüfen Sie die Angelegenheit mit dem SETUP Programm. "), "         Bitte überprüfen Sie die Angelegenheit mit dem SETUP Programm. ");
  EXPECT_EQ(message.Attr(21, 5), 78);
  EXPECT_TRUE(MainMenu(r.screens[1]));
  EXPECT_FALSE(r.screens[1].Contains("Fehler !"));
  EXPECT_FALSE(dir_.Exists("ANNA.FEH"));
}

TEST_F(Flow, TopicSizeAboveTheTopicIsRefused) {
  // first 20, last 19: a topic of no questions; every size is too large.
  dir_.Write("THEMEN.DAX", "19  20   Verdrehte Gruppe\r\n");
  RunResult r = Run(Command(kTopics) + "Enter\nEnter\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_EQ(At(r.screens[0], 20, 6, " ES KÖNNEN NICHT MEHR FRAGEN GESTELLT WERDEN ALS VORHANDEN SIND !!! "), " ES KÖNNEN NICHT MEHR FRAGEN GESTELLT WERDEN ALS VORHANDEN SIND !!! ");
  EXPECT_EQ(At(r.screens[0], 19, 5, "┌"), "┌");
  EXPECT_EQ(At(r.screens[0], 23, 24, "│ - WEITER MIT JEDER TASTE - │"), "│ - WEITER MIT JEDER TASTE - │");
  EXPECT_TRUE(MainMenu(r.screens[1]));
}

TEST_F(Flow, KeywordSessionAsksTheStoredOrderAndReturnsToTheKeywords) {
  std::string keys = Command(kKeywords) + "snapshot\nEnter\n";
  for (int i = 0; i < 3; ++i) keys += "snapshot\n" + Answer(1) + "snapshot\nSpace\n";
  RunResult r = Run(keys + "snapshot\nEsc\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 10u);
  const ScreenShot& list = r.screens[0];
  ASSERT_TRUE(KeywordScreen(list));
  EXPECT_EQ(At(list, 3, 1, "Ohmsches Gesetz           "), "Ohmsches Gesetz           ");
  EXPECT_EQ(list.Attr(3, 1), 23);
  EXPECT_EQ(At(list, 4, 1, "Widerstand"), "Widerstand");
  EXPECT_EQ(list.Attr(4, 1), 112);
  EXPECT_EQ(At(list, 25, 24, "│ STICHWORT-WAHL BEENDEN MIT [ESC] │"), "│ STICHWORT-WAHL BEENDEN MIT [ESC] │");
  const int expected[] = {5, 9, 2};  // the fourth stored number is beyond the count
  for (int i = 0; i < 3; ++i) {
    const ScreenShot& question = r.screens[static_cast<std::size_t>(1 + 2 * i)];
    const ScreenShot& feedback = r.screens[static_cast<std::size_t>(2 + 2 * i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(QuestionOn(question), expected[i]);
    // The title without blanks at 39 - 14 / 2.
    EXPECT_EQ(At(question, 1, 32, "│ OhmschesGesetz │"), "│ OhmschesGesetz │");
    EXPECT_EQ(At(feedback, 21, 23, " Nächste Frage - LEERTASTE drücken ! "), " Nächste Frage - LEERTASTE drücken ! ");
    EXPECT_EQ(At(feedback, 23, 27, "1"), "1");
    if (Solution(expected[i]) == 1) {
      EXPECT_EQ(At(feedback, 23, 40, " Richtig ! "), " Richtig ! ");
    } else {
      EXPECT_EQ(At(feedback, 23, 43, " Falsch ! "), " Falsch ! ");
      EXPECT_EQ(feedback.Text(23, 54, 12), " Richtig: " + std::to_string(Solution(expected[i])) + " ");
    }
  }
  // Back on the keyword screen; the learning session has no evaluation but
  // records its wrong answers.
  EXPECT_TRUE(KeywordScreen(r.screens[7]));
  EXPECT_EQ(dir_.Read("ANNA.FEH"), " 5 \r\n 2 \r\n");
  EXPECT_TRUE(MainMenu(r.screens[8]));
}

TEST_F(Flow, KeywordListShownAgainOnAnyOtherKey) {
  // Down moves the highlight; x shows the list again from the first
  // keyword, and Enter then takes the first keyword.
  RunResult r = Run(Command(kKeywords) + "Down\nsnapshot\ntext x\nsnapshot\nEnter\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_EQ(r.screens[0].Attr(4, 1), 23);
  EXPECT_EQ(r.screens[0].Attr(3, 1), 112);
  EXPECT_TRUE(KeywordScreen(r.screens[1]));
  EXPECT_EQ(r.screens[1].Attr(3, 1), 23);
  EXPECT_EQ(r.screens[1].Attr(4, 1), 112);
  EXPECT_EQ(QuestionOn(r.screens[2]), 5);  // "Ohmsches Gesetz" asks 5 first
}

TEST_F(Flow, KeywordWithoutQuestionsIsRefused) {
  RunResult r = Run(Command(kKeywords) + "Down\nDown\nEnter\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(r.screens[0].Contains(" Diese Auswahl enthält keine einzige Frage... "));
  EXPECT_TRUE(KeywordScreen(r.screens[1]));
  EXPECT_FALSE(SessionScreen(r.screens[1]));
}

TEST_F(Flow, PreparedExamAsksKlausurNurInOrderAndRefusesExplanations) {
  std::string keys = Command(kPrepared) + "snapshot\nF1\nsnapshot\nSpace\n";
  for (int i = 0; i < 3; ++i) keys += "snapshot\n" + Answer(Solution(3));
  RunResult r = Run(keys + "snapshot\n");
  ASSERT_EQ(r.screens.size(), 7u);
  EXPECT_EQ(QuestionOn(r.screens[0]), 17);
  EXPECT_EQ(At(r.screens[0], 1, 36, "│ KLAUSUR │"), "│ KLAUSUR │");
  // The refusal box (width 51, warning colours) on row 3.
  EXPECT_TRUE(r.screens[1].Contains(" Während der Klausur gibt es keine Hilfestellung! "));
  EXPECT_EQ(At(r.screens[1], 3, 13, "╔"), "╔");
  EXPECT_EQ(r.screens[1].Attr(3, 13), 79);
  EXPECT_EQ(QuestionOn(r.screens[2]), 17);
  EXPECT_FALSE(r.screens[2].Contains("Hilfestellung"));
  EXPECT_EQ(QuestionOn(r.screens[3]), 3);
  EXPECT_EQ(QuestionOn(r.screens[4]), 8);
  EXPECT_TRUE(EvaluationScreen(r.screens[5]));
  // 17 and 8 have other solutions than 3.
  EXPECT_EQ(dir_.Read("ANNA.FEH"), " 17 \r\n 8 \r\n");
}

TEST_F(Flow, ReplayOfTheErrorProtocolShowsTheRecordedAnswers) {
  // 17 and 8 answered wrong with 1; P replays them and comes back.
  const std::string exam = Command(kPrepared) + Answer(1) + Answer(1) + Answer(1) + "text P\n";
  RunResult r = Run(exam + "snapshot\nSpace\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 4u);
  const int replayed[] = {17, 8};
  for (int i = 0; i < 2; ++i) {
    const ScreenShot& s = r.screens[static_cast<std::size_t>(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(QuestionOn(s), replayed[i]);
    EXPECT_EQ(At(s, 1, 32, "│ FEHLERPROTOKOLL │"), "│ FEHLERPROTOKOLL │");
    // The recorded answer without a prompt, then the feedback at once.
    EXPECT_EQ(s.Text(23, 27, 1), "1");
    EXPECT_FALSE(s.Contains("RICHTIG ?"));
    EXPECT_EQ(At(s, 23, 43, " Falsch ! "), " Falsch ! ");
  }
  EXPECT_TRUE(EvaluationScreen(r.screens[2]));
  EXPECT_EQ(dir_.Read("ANNA.FEH"), " 17 \r\n 8 \r\n");  // the replay adds nothing

  // Esc, J in the replay leaves the evaluation too: the main screen anew.
  RunResult quit = Run(exam + "Esc\ntext J\nsnapshot\n");
  ASSERT_EQ(quit.screens.size(), 2u);
  EXPECT_TRUE(MainMenu(quit.screens[0]));
  EXPECT_EQ(quit.screens[0].Text(25, 71, 8), "09:00:00");
}

TEST_F(Flow, MissingOrEmptyPreparedExam) {
  dir_.Remove("KLAUSUR.NUR");
  RunResult missing = Run(Command(kPrepared) + "snapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(missing.screens.size(), 3u);
  EXPECT_EQ(At(missing.screens[0], 23, 23, " Klausur-Datei ist nicht vorhanden..."), " Klausur-Datei ist nicht vorhanden...");
  EXPECT_EQ(missing.screens[0].Attr(23, 23), 79);
  EXPECT_TRUE(MainMenu(missing.screens[1]));

  dir_.Write("KLAUSUR.NUR", "\r\n");
  RunResult empty = Run(Command(kPrepared) + "snapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(empty.screens.size(), 3u);
  EXPECT_TRUE(empty.screens[0].Contains(" Diese Auswahl enthält keine einzige Frage... "));
  EXPECT_TRUE(MainMenu(empty.screens[1]));
}

// A prepared exam that names a question the bank does not have is refused
// when it is chosen, before its first question, not broken off in the middle.
TEST_F(Flow, PreparedExamBeyondTheBankIsRefusedBeforeTheFirstQuestion) {
  struct Case {
    const char* exam;
    const char* message;
  } cases[] = {
      {" 17 \r\n 3 \r\n 99 \r\n", " Die Klausur enthält die Frage 99, die es in FRAGEN.DAX nicht gibt... "},
      {" 3 \r\n 21 \r\n", " Die Klausur enthält die Frage 21, die es in FRAGEN.DAX nicht gibt... "},
      {" 3 \r\n x \r\n", " Die Klausur enthält die Frage 0, die es in FRAGEN.DAX nicht gibt... "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exam);
    dir_.Write("KLAUSUR.NUR", c.exam);
    RunResult r = Run(Command(kPrepared) + "snapshot\nSpace\nsnapshot\n");
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_FALSE(SessionScreen(r.screens[0]));
    const std::string shown = r.screens[0].Row(23);
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    EXPECT_EQ(r.screens[0].Attr(23, 41), 79);
    EXPECT_TRUE(MainMenu(r.screens[1]));
    EXPECT_FALSE(dir_.Exists("ANNA.FEH"));
  }
  // The last question of the bank is a question.
  dir_.Write("KLAUSUR.NUR", " 20 \r\n");
  RunResult last = Run(Command(kPrepared) + "snapshot\n");
  ASSERT_GE(last.screens.size(), 1u);
  EXPECT_EQ(QuestionOn(last.screens[0]), 20);
}

TEST_F(Flow, OneQuestionSessionHasNoEndSteps) {
  dir_.Write("KLAUSUR.NUR", " 6 \r\n");
  RunResult r = Run(Command(kPrepared) + "snapshot\n" + Answer(3) + "snapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_EQ(QuestionOn(r.screens[0]), 6);
  // Wrong, yet no protocol line and no evaluation: back in the menu.
  EXPECT_TRUE(MainMenu(r.screens[1]));
  EXPECT_FALSE(dir_.Exists("ANNA.FEH"));
}

TEST_F(Flow, EscThenNKeepsTheQuestionAndEscThenJLeavesTheSession) {
  RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nEsc\nsnapshot\ntext N\nsnapshot\nsleep 2\n" + Answer(1) +
                    "snapshot\nEsc\ntext J\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 6u);
  const ScreenShot& box = r.screens[1];
  EXPECT_EQ(box.Text(19, 28, 26), std::string(26, '*'));
  EXPECT_EQ(At(box, 20, 28, " WIRKLICH BEENDEN ? (J/N) "), " WIRKLICH BEENDEN ? (J/N) ");
  EXPECT_EQ(box.Attr(20, 28), 207);
  // N: the same question with an empty field; the clock runs on.
  EXPECT_EQ(QuestionOn(r.screens[2]), QuestionOn(r.screens[0]));
  EXPECT_EQ(At(r.screens[2], 23, 27, " "), " ");
  EXPECT_FALSE(r.screens[2].Contains("WIRKLICH"));
  EXPECT_EQ(At(r.screens[3], 1, 2, "Frage: 2 - 5  │"), "Frage: 2 - 5  │");
  EXPECT_EQ(At(r.screens[3], 1, 72, "09:00:02"), "09:00:02");
  // J: back in the menu; no evaluation, no protocol lines.
  EXPECT_TRUE(MainMenu(r.screens[4]));
  EXPECT_FALSE(dir_.Exists("ANNA.FEH"));
}

TEST_F(Flow, EscThenJInAKeywordSessionLeadsBackToTheKeywords) {
  RunResult r = Run(Command(kKeywords) + "Enter\nEsc\ntext j\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 2u);
  EXPECT_TRUE(KeywordScreen(r.screens[0]));
}

TEST_F(Flow, ExplanationOfTheFirstQuestionIsItsOwnRecord) {
  // "Widerstand" asks 17 first: F1 shows record 17 of HELP.DAX.
  RunResult r = Run(Command(kKeywords) + "Down\nEnter\nF1\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  const ScreenShot& box = r.screens[0];
  EXPECT_EQ(At(box, 5, 7, " Erklärung zu Frage 17 "), " Erklärung zu Frage 17 ");
  EXPECT_EQ(box.Attr(5, 7), 79);
  EXPECT_EQ(At(box, 4, 6, "┌"), "┌");
  EXPECT_EQ(At(box, 20, 74, "┘"), "┘");
  EXPECT_EQ(At(box, 20, 32, " Taste drücken ! "), " Taste drücken ! ");
  EXPECT_EQ(box.Text(19, 7, 67), std::string(67, ' '));
  EXPECT_EQ(QuestionOn(r.screens[1]), 17);
  EXPECT_FALSE(r.screens[1].Contains("Erklärung"));
}

TEST_F(Flow, HelpKeysFromThePromptAndTheFeedback) {
  // F1 at the J/N prompt, then the prompt again; F1 in the feedback wait.
  RunResult r = Run(Command(kKeywords) + "Down\nEnter\ntext 1\nF1\nsnapshot\nSpace\nsnapshot\ntext J\nF1\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_TRUE(r.screens[0].Contains("Erklärung zu Frage 17"));
  EXPECT_EQ(At(r.screens[1], 23, 55, "  RICHTIG ? (J/N):  "), "  RICHTIG ? (J/N):  ");
  EXPECT_EQ(At(r.screens[1], 23, 27, "1"), "1");
  EXPECT_TRUE(r.screens[2].Contains("Erklärung zu Frage 17"));
  EXPECT_TRUE(r.screens[3].Contains(" Nächste Frage - LEERTASTE drücken ! "));
  EXPECT_TRUE(r.screens[3].Contains(" Falsch ! "));
}

TEST_F(Flow, ExplanationWithoutHelpFileIsRefused) {
  dir_.Remove("HELP.DAX");
  RunResult r = Run(Command(kKeywords) + "Enter\nF1\nsnapshot\n");
  EXPECT_TRUE(r.Final().Contains(" Erläuterungstext nicht vorhanden... "));
}

TEST_F(Flow, PicturesMissingAndClosedWithEsc) {
  dir_.Remove("GRAFIK.DAX");
  RunResult missing = Run(Command(kWholeBank) + "Enter\nF3\nsnapshot\nSpace\nsnapshot\n");
  ASSERT_EQ(missing.screens.size(), 3u);
  const std::string message = " GRAFIK.DAX fehlt bzw. es wurden keine PCX-Grafiken installiert... ";
  EXPECT_EQ(At(missing.screens[0], 21, 6, message), message);
  EXPECT_EQ(missing.screens[0].Attr(21, 6), 78);
  std::string blocks;
  for (int c = 0; c < 80; ++c) blocks += "█";
  EXPECT_EQ(missing.screens[1].Text(21, 1, 80), blocks);
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(missing.screens[1].Attr(21, c), 7) << c;
  EXPECT_TRUE(SessionScreen(missing.screens[1]));

  dir_.Write("GRAFIK.DAX", "schaltbild1\r\nmotor\r\n");
  RunResult list = Run(Command(kWholeBank) + "Enter\nF3\nsnapshot\nEsc\nsleep 1\nsnapshot\n");
  ASSERT_EQ(list.screens.size(), 3u);
  const ScreenShot& menu = list.screens[0];
  EXPECT_EQ(At(menu, 10, 30, "╔══════════╗"), "╔══════════╗");
  EXPECT_EQ(At(menu, 11, 32, "schaltbi"), "schaltbi");  // the first 8 characters
  EXPECT_EQ(At(menu, 12, 32, "motor   "), "motor   ");
  // Esc: no viewer, the question is back and the clock kept running.
  EXPECT_FALSE(list.screens[1].Contains("schaltbi"));
  EXPECT_TRUE(SessionScreen(list.screens[1]));
  EXPECT_EQ(At(list.screens[1], 1, 72, "09:00:01"), "09:00:01");
}

TEST_F(Flow, PictureChosenFromTheListGivesTheQuestionBack) {
  // The viewer gets "motor" and ends on a key (it has no such picture).
  RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nF3\nDown\nEnter\nSpace\nsleep 1\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 3u);
  EXPECT_TRUE(SessionScreen(r.screens[1]));
  EXPECT_EQ(QuestionOn(r.screens[1]), QuestionOn(r.screens[0]));
  EXPECT_EQ(r.screens[1].Text(1, 72, 8), "09:00:01");  // the clock runs again
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(r.screens[1].Row(row), r.screens[0].Row(row)) << row;
}

// A picture of one colour of the standard palette, as the viewer reads it.
std::string SolidPicture(int colour) {
  viewer::PcxPicture p;
  p.width = 32;
  p.height = 16;
  p.pixels.assign(static_cast<std::size_t>(p.width * p.height), static_cast<std::uint8_t>(colour));
  p.headerPalette = viewer::StandardPalette();
  return viewer::EncodePcx(p);
}

// The colour of the top left pixel of the viewer's picture file (binary PPM).
viewer::Rgb8 TopLeftPixel(const std::string& ppm) {
  // "P6", width, height, 255, each ended by one blank character.
  std::size_t pos = 0;
  for (int field = 0; field < 4; ++field) pos = ppm.find_first_of(" \n", pos) + 1;
  if (ppm.rfind("P6", 0) != 0 || pos == 0 || ppm.size() < pos + 3) return {1, 2, 3};
  return {static_cast<std::uint8_t>(ppm[pos]), static_cast<std::uint8_t>(ppm[pos + 1]),
          static_cast<std::uint8_t>(ppm[pos + 2])};
}

TEST_F(Flow, PictureChosenFromTheListIsTheOneTheViewerShows) {
  if (testsupport::TitleKey().empty()) GTEST_SKIP() << "no viewer built next to the trainer";
  // Each picture has its own colour; the viewer writes what it shows into
  // the picture file, the last picture shown wins.
  dir_.Write("GRAFIK.DAX", "schaltbild1\r\nmotor\r\nmo tor  anders\r\n");
  dir_.Write("SCHALTBI.PCX", SolidPicture(1));
  dir_.Write("MOTOR.PCX", SolidPicture(4));
  dir_.Write("SCHALTBILD1.PCX", SolidPicture(2));
  struct PictureCase {
    const char* keys;  // in the picture list
    int colour;        // of the picture shown last
  };
  const PictureCase cases[] = {
      {"Enter\n", 1},              // the first 8 characters: SCHALTBI, not SCHALTBILD1
      {"Down\nEnter\n", 4},        // MOTOR
      {"Down\nDown\nEnter\n", 4},  // "mo tor  " without its blanks
      {"Esc\n", 0},                // no viewer: the title's black screen stays the last
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    dir_.Remove("bild.ppm");
    RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nF3\n" + c.keys + "Space\nsleep 1\nsnapshot\n",
                      {{"SAPIENTRON_PICTURE", dir_.File("bild.ppm")}});
    ASSERT_EQ(r.screens.size(), 3u);
    EXPECT_EQ(TopLeftPixel(dir_.Read("bild.ppm")), viewer::StandardPalette()[static_cast<std::size_t>(c.colour)]);
    // Back at the same question with the clock running again.
    EXPECT_TRUE(SessionScreen(r.screens[1]));
    EXPECT_EQ(QuestionOn(r.screens[1]), QuestionOn(r.screens[0]));
    EXPECT_EQ(r.screens[1].Text(1, 72, 8), "09:00:01");
  }
}

TEST_F(Flow, InformationTextOpensAndReturnsToTheQuestion) {
  RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nF4\nsnapshot\nEnter\nsnapshot\nEsc\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 5u);
  EXPECT_EQ(At(r.screens[1], 5, 38, "INFO.TXT"), "INFO.TXT");
  EXPECT_EQ(At(r.screens[2], 3, 2, "Information zur Prüfung"), "Information zur Prüfung");
  const ScreenShot& back = r.screens[3];
  EXPECT_TRUE(SessionScreen(back));
  EXPECT_EQ(QuestionOn(back), QuestionOn(r.screens[0]));
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(back.Row(row), r.screens[0].Row(row)) << row;
}

TEST_F(Flow, CalculatorFromTheAnswerField) {
  RunResult r = Run(Command(kWholeBank) + "Enter\nsnapshot\nF2\ntext 12+3\nEnter\nsnapshot\nsleep 1\ntext E\nsnapshot\n");
  ASSERT_EQ(r.screens.size(), 4u);
  EXPECT_EQ(At(r.screens[1], 2, 54, "╡   RECHNER  ╞"), "╡   RECHNER  ╞");
  EXPECT_EQ(At(r.screens[1], 7, 53, "=         15.00"), "=         15.00");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(r.screens[2].Row(row), r.screens[0].Row(row)) << row;
}

}  // namespace
