// Whole runs of klausur in scripted mode in a temporary installation: the
// marking and review browses, the exam file they leave, deleting, the
// printout and KLAUSUR.TXT, the failures and the hand-over to konfig.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "composer/composer.h"
#include "services/cp437.h"
#include "support.h"

namespace {

using testsupport::FixtureQuestion;
using testsupport::RunResult;
using testsupport::RunScripted;
using testsupport::ScreenShot;
using testsupport::TempDir;

// The stored text lines of fixture question n: a numbered first line and
// an answer block, each line filled to its 78 characters as stored.
std::vector<std::string> StoredLines(int n) {
  std::vector<std::string> lines = {"Frage " + std::to_string(n) + ": Welche Antwort ist richtig?", "",
                                    "1 = erste Antwort", "2 = zweite Antwort", "3 = dritte Antwort"};
  // The resize comes before the padding, so the 13 empty strings it adds are filled too and all 18
  // lines end up 78 characters long. The text file and printout tests compare every one of these
  // lines, trailing blanks included.
  lines.resize(18);
  for (auto& l : lines) l.resize(78, ' ');
  return lines;
}

// Builds a valid multiple-choice question that can be told apart by the number in its first line.
// The two question lines are that line and the empty one below it, which is why the browse shows
// rows 3 and 4 on green and the answers from row 5 on grey.
FixtureQuestion Question(int n) {
  FixtureQuestion q;
  q.lines = StoredLines(n);
  q.questionLines = 2;
  q.solution = "2";
  return q;
}

// The fixture installation with a bank of `count` questions, the topics
// 11 - 30 and 1 - 5, and a stand-in konfig that leaves a mark when run.
class ComposerRun : public ::testing::Test {
 protected:
  void SetUp() override { Install(100); }

  // Can be called again within a test to put back files that an earlier case removed; it does not
  // remove KONFIG.RAN. The ASSERT at its end leaves only this function when it fails, not the test
  // that called it.
  void Install(int count) {
    testsupport::WriteFixtureInstallation(dir_);
    std::string fragen;
    // Records are appended in the order 1 to count, so question n is the nth record of the file.
    // Tests rely on this when they look for "Frage 11:" as the first question of the topic 11 -
    // 30.
    for (int n = 1; n <= count; ++n) fragen += testsupport::QuestionRecordBytes(Question(n));
    dir_.Write("FRAGEN.DAX", fragen);
    // Each line holds the last question, then the first, then the title: "30  11" is the topic
    // from 11 to 30. The tests with their own THEMEN.DAX use the same order.
    dir_.Write("THEMEN.DAX", "30  11   Elf bis dreissig\r\n5   1    Die ersten fuenf\r\n");
    dir_.Write("konfig", "#!/bin/sh\necho gestartet >> KONFIG.RAN\n");
    ASSERT_EQ(::chmod(dir_.File("konfig").c_str(), 0755), 0);
  }

  // Runs the program once with the key script and a fixed clock. The directory stays as the run
  // left it, so a second Run in the same test continues with the files of the first. The result
  // holds one screen for each "snapshot" key and, after those, the closing screen.
  RunResult Run(const std::string& keys, const std::map<std::string, std::string>& env = {}) {
    return RunScripted(testsupport::ProgramCopy(dir_, "klausur"), dir_, keys, "22.12.2026 09:00:00", env);
  }
  // The mark is a file and outlives the run that made it. A test that runs the program several
  // times has to remove it in between, or an old mark passes for a new start.
  bool KonfigRan() const { return dir_.Exists("KONFIG.RAN"); }
  std::string Exam() const { return dir_.Read("KLAUSUR.NUR"); }

  TempDir dir_;
};

// Gives the exact bytes expected in KLAUSUR.NUR: a blank, the number, a blank and CR LF for each
// question, so {11, 11} becomes " 11 \r\n 11 \r\n". It serves both to prepare an exam and to check
// one.
std::string ExamLines(const std::vector<int>& numbers) {
  std::string out;
  for (int n : numbers) out += " " + std::to_string(n) + " \r\n";
  return out;
}

// Takes a string and not a character because it repeats whole key sequences as well as "█", which
// is several bytes long in UTF-8.
std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST_F(ComposerRun, MainScreenOffersTheTopicsAndEscStartsKonfig) {
  RunResult r = Run("snapshot\nEsc\n");
  ASSERT_EQ(r.screens.size(), 2u);
  const ScreenShot& s = r.screens[0];
  EXPECT_EQ(s.Text(1, 1, 21), " *** SAPIENTRON *** │");
  EXPECT_EQ(s.Text(1, 29, 24), "│ KLAUSUR-VORBEREITUNG │");
  EXPECT_EQ(s.Attr(1, 29), 79);
  EXPECT_EQ(s.Text(1, 67, 14), "│ Version 1.1 ");
  EXPECT_EQ(s.Text(25, 1, 80), " F1-HILFE │ F2-ANSEHEN │ F3-LÖSCHEN │ F4-DRUCKEN │ F5-DATEI │██   ESC-ZURÜCK  ██");
  EXPECT_EQ(s.Text(12, 1, 3), "┼┼┼");
  EXPECT_EQ(s.Attr(12, 1), 112);
  // The topic menu below (5, 23): the first topic highlighted.
  EXPECT_EQ(s.Text(5, 23, 1), "╔");
  EXPECT_EQ(s.Text(6, 25, 24), "Elf bis dreissig        ");
  EXPECT_EQ(s.Attr(6, 25), 31);
  EXPECT_EQ(s.Text(7, 25, 16), "Die ersten fuenf");
  EXPECT_EQ(s.Attr(7, 25), 112);
  EXPECT_TRUE(KonfigRan());
  EXPECT_EQ(r.status, 0);
}

TEST_F(ComposerRun, TopicElevenToThirtyShowsItsTwentyQuestions) {
  // Space passes a question without marking it. Twenty pairs of snapshot and Space cover 11 to 30,
  // the 21st snapshot (index 20) catches the main screen after the last question, and the closing
  // screen makes 22.
  RunResult r = Run("Enter\n" + Repeat("snapshot\nSpace\n", 20) + "snapshot\nEsc\n");
  ASSERT_EQ(r.screens.size(), 22u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const ScreenShot& s = r.screens[static_cast<std::size_t>(i)];
    // In a topic both numbers are bank numbers, from "FRAGE: 11 - 30" to "FRAGE: 30 - 30". A
    // review counts positions within the exam instead, as in "FRAGE: 1 - 5".
    std::string heading = "FRAGE: " + std::to_string(11 + i) + " - 30";
    EXPECT_EQ(s.Text(1, 2, static_cast<int>(heading.size())), heading);
    EXPECT_EQ(s.Attr(1, 2), 31);
    EXPECT_EQ(s.Text(1, 60, 19), "MARKIERTE FRAGEN: 0");
    EXPECT_EQ(s.Text(3, 1, 10), " Frage " + std::to_string(11 + i) + ":");
    EXPECT_EQ(s.Text(23, 24, 31), " Übernahme zur Klausur (J/N) ? ");
  }
  const ScreenShot& first = r.screens[0];
  // The title between blanks, centred; the question lines (2) in black on
  // green, the rest black on light grey.
  EXPECT_EQ(first.Text(1, 32, 18), " Elf bis dreissig ");
  // The title has 16 characters, with its two blanks 18, which leaves 31 columns on either side of
  // an 80-column row. It therefore starts in column 32, and column 31 still has the colour of the
  // heading row.
  EXPECT_EQ(first.Attr(1, 32), 79);
  EXPECT_EQ(first.Attr(1, 31), 23);
  EXPECT_EQ(first.Attr(3, 1), 0x20);
  EXPECT_EQ(first.Attr(4, 80), 0x20);
  EXPECT_EQ(first.Attr(5, 1), 0x70);
  // The 18 stored lines fill rows 3 to 20, so this checks the grey ground down to the last text
  // row.
  EXPECT_EQ(first.Attr(20, 40), 0x70);
  EXPECT_EQ(first.Text(22, 5, 2), "──");
  EXPECT_EQ(first.Attr(22, 5), 113);
  // After the last question the main screen is back; nothing was marked.
  EXPECT_TRUE(r.screens[20].Contains("KLAUSUR-VORBEREITUNG"));
  EXPECT_FALSE(dir_.Exists("KLAUSUR.NUR"));
  EXPECT_TRUE(KonfigRan());
}

TEST_F(ComposerRun, MarkingTheSameQuestionTwiceGivesTwoLines) {
  // J marks question 11 and moves on to 12, where the first snapshot is taken. After Esc the topic
  // starts again at 11 with the counter still at 1, and the small j marks 11 a second time.
  // Duplicates are kept in the file, one line for each mark.
  RunResult r = Run("Enter\ntext J\nsnapshot\nEsc\nEnter\nsnapshot\ntext j\nsnapshot\nEsc\nEsc\n");
  EXPECT_EQ(Exam(), ExamLines({11, 11}));
  ASSERT_GE(r.screens.size(), 3u);
  EXPECT_EQ(r.screens[0].Text(1, 2, 14), "FRAGE: 12 - 30");
  EXPECT_EQ(r.screens[0].Text(1, 60, 19), "MARKIERTE FRAGEN: 1");
  EXPECT_EQ(r.screens[1].Text(1, 2, 14), "FRAGE: 11 - 30");
  EXPECT_EQ(r.screens[1].Text(1, 60, 19), "MARKIERTE FRAGEN: 1");
  EXPECT_EQ(r.screens[2].Text(1, 60, 19), "MARKIERTE FRAGEN: 2");
}

TEST_F(ComposerRun, AMarkBeyondTheTwoHundredthIsRefusedWithAMessage) {
  std::vector<int> numbers(199, 4);
  dir_.Write("KLAUSUR.NUR", ExamLines(numbers));
  // The 200th mark is taken, the 201st is refused and the browse goes on.
  RunResult r = Run("Enter\ntext J\ntext J\nsnapshot\nSpace\nsnapshot\nEsc\nEsc\n");
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(r.screens[0].Text(23, 6, 69), " Die Klausur hat schon 200 Fragen - keine weitere Übernahme möglich. ");
  EXPECT_EQ(r.screens[0].Attr(23, 6), 79);
  EXPECT_EQ(r.screens[1].Text(1, 2, 14), "FRAGE: 13 - 30");
  EXPECT_EQ(r.screens[1].Text(1, 60, 19), "MARKIERTE FRAGEN: 1");
  // The refusal is gone again: the next prompt stands on its own row.
  EXPECT_EQ(r.screens[1].Text(23, 1, 23), Repeat("█", 23));
  EXPECT_EQ(r.screens[1].Text(23, 24, 31), " Übernahme zur Klausur (J/N) ? ");
  // The expected exam is the 199 old numbers and 11; the refused question 12 must not appear.
  numbers.push_back(11);
  EXPECT_EQ(Exam(), ExamLines(numbers));
}

TEST_F(ComposerRun, ReviewKeepsTheQuestionsAnsweredWithJ) {
  // A copy left behind by an earlier review must not reach the result.
  dir_.Write("KLSRCOPY.NUR", ExamLines({99}));
  // Five J mark 11 to 15, and the answers J, N, J, N, J in the review keep the first, third and
  // fifth of them. The fifth answer ends the review and puts the new exam in place, so the second
  // F2 already shows the three that are left.
  RunResult r = Run("Enter\n" + Repeat("text J\n", 5) + "Esc\nF2\nsnapshot\n" +
                    "text J\ntext N\ntext J\ntext N\ntext J\nF2\nsnapshot\nEsc\nEsc\n");
  EXPECT_EQ(Exam(), ExamLines({11, 13, 15}));
  EXPECT_FALSE(dir_.Exists("KLSRCOPY.NUR"));
  ASSERT_GE(r.screens.size(), 2u);
  const ScreenShot& before = r.screens[0];
  // The review's title between blanks at column 28, as a topic title.
  EXPECT_EQ(before.Text(1, 28, 24), " │ KLAUSUR BETRACHTEN │ ");
  EXPECT_EQ(before.Attr(1, 28), 79);
  EXPECT_EQ(before.Attr(1, 51), 79);
  // The title is 24 cells wide and covers columns 28 to 51, so 52 is the first column that must
  // have the row's own colour again.
  EXPECT_EQ(before.Attr(1, 52), 23);
  EXPECT_EQ(before.Text(1, 2, 12), "FRAGE: 1 - 5");
  EXPECT_EQ(before.Text(1, 60, 19), "MARKIERTE FRAGEN: 5");
  EXPECT_EQ(before.Text(3, 1, 12), " Frage 11: W");
  const ScreenShot& after = r.screens[1];
  EXPECT_EQ(after.Text(1, 2, 12), "FRAGE: 1 - 3");
  // Each N takes one off the counter: five marks less the two dropped questions give 3.
  EXPECT_EQ(after.Text(1, 60, 19), "MARKIERTE FRAGEN: 3");
}

TEST_F(ComposerRun, ReviewEnterAndBlankKeepAndEscLeavesTheExamAlone) {
  dir_.Write("KLAUSUR.NUR", ExamLines({4, 8, 15}));
  // Enter keeps 4, the blank keeps 8 and the small n drops 15. With the third answer the review is
  // complete and the exam is replaced; the Esc then leaves the main screen.
  Run("F2\nEnter\nSpace\ntext n\nEsc\n");
  EXPECT_EQ(Exam(), ExamLines({4, 8}));
  // Here n drops question 4, but Esc breaks off the review before its last question. An unfinished
  // review must change nothing, so 4 is still in the exam.
  Run("F2\ntext n\nEsc\nEsc\n");
  EXPECT_EQ(Exam(), ExamLines({4, 8}));
}

TEST_F(ComposerRun, TheMarkedCounterFollowsTheMarksNotTheExamFile) {
  struct Case {
    const char* exam;  // KLAUSUR.NUR at the start, or nullptr for none
    std::string keys;
    std::vector<std::string> counters;  // "MARKIERTE FRAGEN:" at each snapshot
  } cases[] = {
      // Not taken from the file: an exam of three starts at 0.
      {" 4 \r\n 8 \r\n 15 \r\n", "Enter\nsnapshot\nEsc\nEsc\n", {" 0"}},
      // A drop below 0 shows; choosing a topic sets it back to 0.
      {" 4 \r\n 8 \r\n 15 \r\n", "F2\ntext N\nsnapshot\nEsc\nEnter\nsnapshot\nEsc\nEsc\n", {"-1", " 0"}},
      // Marks count up and stay over a return to the main screen.
      {nullptr, "Enter\ntext J\ntext J\nEsc\nEnter\nsnapshot\nEsc\nEsc\n", {" 2"}},
      // F3 with J sets it to 0.
      {nullptr, "Enter\ntext J\ntext J\nEsc\nF3\ntext J\nEnter\nsnapshot\nEsc\nEsc\n", {" 0"}},
  };
  // The cases share one directory, so a case without an exam has to remove the file the case
  // before it left. The expected counters are two characters wide because the minus sign takes the
  // place of the blank: "MARKIERTE FRAGEN: 0" and "MARKIERTE FRAGEN:-1" both fill the 19 cells
  // compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    if (c.exam)
      dir_.Write("KLAUSUR.NUR", c.exam);
    else
      dir_.Remove("KLAUSUR.NUR");
    RunResult r = Run(c.keys);
    // The closing screen comes on top of the snapshots, hence one more screen than counters.
    ASSERT_GE(r.screens.size(), c.counters.size() + 1);
    for (std::size_t i = 0; i < c.counters.size(); ++i)
      EXPECT_EQ(r.screens[i].Text(1, 60, 19), "MARKIERTE FRAGEN:" + c.counters[i]);
  }
}

TEST_F(ComposerRun, ReviewOfAOneEntryExam) {
  struct Case {
    const char* key;
    bool examKept;
  } cases[] = {{"text N", false}, {"text J", true}, {"Enter", true}};
  // A single answer ends this review. Dropping the only question leaves no exam file at all, not
  // an empty one, while J and Enter both leave the file with its one number. In each case the
  // review copy has to be gone and the main screen back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    dir_.Write("KLAUSUR.NUR", ExamLines({7}));
    RunResult r = Run(std::string("F2\n") + c.key + "\nsnapshot\nEsc\n");
    EXPECT_EQ(dir_.Exists("KLAUSUR.NUR"), c.examKept);
    if (c.examKept) {
      EXPECT_EQ(Exam(), ExamLines({7}));
    }
    EXPECT_FALSE(dir_.Exists("KLSRCOPY.NUR"));
    EXPECT_TRUE(r.screens[0].Contains("KLAUSUR-VORBEREITUNG"));
  }
}

TEST_F(ComposerRun, DeleteThenReviewFindsNoExam) {
  dir_.Write("KLAUSUR.NUR", ExamLines({3, 4}));
  // Neither x nor N may delete; only J does, as the second run shows.
  RunResult kept = Run("F3\nsnapshot\ntext x\ntext N\nEsc\n");
  EXPECT_EQ(kept.screens[0].Text(23, 27, 26), " Wirklich löschen (J/N) ? ");
  EXPECT_EQ(kept.screens[0].Attr(23, 27), 79);
  EXPECT_EQ(Exam(), ExamLines({3, 4}));

  // After the deletion F2 and F3 both find no file, but each has its own message: the review
  // reports in the middle of its screen on row 12, the delete command on row 23. Each message
  // waits for a key, hence the Space after each snapshot.
  RunResult r = Run("F3\ntext J\nF2\nsnapshot\nSpace\nF3\nsnapshot\nSpace\nEsc\n");
  EXPECT_FALSE(dir_.Exists("KLAUSUR.NUR"));
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(r.screens[0].Text(12, 24, 34), " Keine Klausur-Datei vorhanden... ");
  EXPECT_EQ(r.screens[0].Attr(12, 24), 79);
  EXPECT_EQ(r.screens[0].Text(1, 29, 22), "│ KLAUSUR BETRACHTEN │");
  EXPECT_EQ(r.screens[1].Text(23, 24, 33), " Klausur-Datei nicht vorhanden...");
}

TEST_F(ComposerRun, TheTopicMenuStaysUnderThePromptsOfTheCommands) {
  struct Case {
    const char* keys;
    const char* exam;  // KLAUSUR.NUR, or nullptr for none
    int row, col;
    std::string message;
  } cases[] = {
      {"F3\nsnapshot\ntext N\nEsc\n", " 3 \r\n", 23, 27, " Wirklich löschen (J/N) ? "},
      {"F3\nsnapshot\nSpace\nEsc\n", nullptr, 23, 24, " Klausur-Datei nicht vorhanden..."},
      {"F4\nsnapshot\nSpace\nEsc\n", " 3 \r\n", 23, 5,
       "    ACHTUNG! KEIN DRUCKER EINGESTELLT (printer IN SAPIENTRON.INI) !    "},
      {"F5\nsnapshot\nSpace\nEsc\n", " 250 \r\n", 12, 24, " Keine Klausur-Datei vorhanden... "},
  };
  // Each case brings its command to a prompt or message: F3 with and without an exam, F4 with no
  // printer set, and F5 with question 250, which a bank of 100 does not have. The topic menu has
  // to stay visible behind it with its first topic highlighted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    if (c.exam)
      dir_.Write("KLAUSUR.NUR", c.exam);
    else
      dir_.Remove("KLAUSUR.NUR");
    RunResult r = Run(c.keys);
    ASSERT_GE(r.screens.size(), 1u);
    const ScreenShot& s = r.screens[0];
    // The width is taken from the CP437 form, where each character is one byte and one cell. In
    // UTF-8 the "ö" of "löschen" has two bytes, so the plain size would read one column too many.
    EXPECT_EQ(s.Text(c.row, c.col, static_cast<int>(services::Utf8ToCp437(c.message).size())), c.message);
    EXPECT_EQ(s.Text(5, 23, 1), "╔");
    EXPECT_EQ(s.Text(6, 25, 16), "Elf bis dreissig");
    EXPECT_EQ(s.Attr(6, 25), 31);
  }
}

TEST_F(ComposerRun, BadTopicRangesAreRefused) {
  struct Case {
    const char* themen;
  } cases[] = {
      {"101 90   Zu weit\r\n"},
      {"30  0    Ohne Anfang\r\n"},
      {"12  15   Verkehrt herum\r\n"},
  };
  // With the last number first on the line, the three cases are a last question of 101 in a bank
  // of 100, a first question of 0, and a range that starts at 15 but ends at 12. Space has to
  // close the message and bring back the main screen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.themen);
    dir_.Write("THEMEN.DAX", c.themen);
    RunResult r = Run("Enter\nsnapshot\nSpace\nsnapshot\nEsc\n");
    ASSERT_GE(r.screens.size(), 2u);
    EXPECT_EQ(r.screens[0].Text(21, 5, 72), " Fehler ! Dem Themenbereich wurden ungültige VON/BIS Zahlen zugeordnet. ");
    EXPECT_EQ(r.screens[0].Text(22, 5, 72), "         Bitte überprüfen Sie die Angelegenheit mit dem SETUP Programm. ");
    EXPECT_EQ(r.screens[0].Attr(21, 5), 79);
    EXPECT_FALSE(r.screens[1].Contains("Fehler !"));
    EXPECT_TRUE(r.screens[1].Contains("KLAUSUR-VORBEREITUNG"));
  }
}

TEST_F(ComposerRun, ALastTopicOfOneQuestionCanBeBrowsed) {
  // first = last = QuestionCount: the trainer asks it, so the composer
  // shows it.
  dir_.Write("THEMEN.DAX", "100 100  Die letzte Frage\r\n");
  // The mark on the only question ends the browse, so the second snapshot shows the main screen
  // and a single Esc is enough to leave the program.
  RunResult r = Run("Enter\nsnapshot\ntext J\nsnapshot\nEsc\n");
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_FALSE(r.screens[0].Contains("Fehler !"));
  EXPECT_EQ(r.screens[0].Text(1, 2, 16), "FRAGE: 100 - 100");
  EXPECT_EQ(r.screens[0].Text(3, 1, 11), " Frage 100:");
  EXPECT_EQ(Exam(), ExamLines({100}));
}

TEST_F(ComposerRun, HelpPageAndBackToTheMenu) {
  RunResult r = Run("F1\nsnapshot\nSpace\nsnapshot\nEsc\n");
  ASSERT_GE(r.screens.size(), 2u);
  const ScreenShot& help = r.screens[0];
  EXPECT_EQ(help.Text(2, 2, 1), "┌");
  EXPECT_EQ(help.Text(24, 79, 1), "┘");
  EXPECT_EQ(help.Attr(2, 2), 79);
  EXPECT_EQ(help.Text(4, 4, 72), "Hier werden bis zu 200 Fragen aus verschiedenen Themenbereichen markiert");
  EXPECT_EQ(help.Text(22, 4, 66), "Wichtig! Die Datei 'KLAUSUR.NUR' muß im Programm-Verzeichnis sein.");
  EXPECT_EQ(help.Attr(22, 4), 79);
  // The red ground fills the whole inside of the frame: nothing of the
  // main screen's grey pattern shows through, on column 3 neither.
  for (int row = 3; row <= 23; ++row)
    for (int col = 3; col <= 78; ++col) {
      // ASSERT stops at the first wrong cell; with EXPECT a missing ground could report up to 21 x
      // 76 = 1596 cells twice over.
      ASSERT_NE(help.Text(row, col, 1), "┼") << row << ", " << col;
      ASSERT_NE(help.Attr(row, col), 112) << row << ", " << col;
    }
  // Cells without text are full blocks with attribute 4, a red foreground that fills the cell,
  // while text cells have attribute 79, white on a red background. Both look red, so the check of
  // the ground has to accept either.
  EXPECT_EQ(help.Text(9, 3, 2), "██");
  EXPECT_EQ(help.Attr(9, 3), 4);
  EXPECT_EQ(help.Text(24, 3, 1), "─");
  EXPECT_EQ(r.screens[1].Text(5, 23, 1), "╔");
  EXPECT_EQ(r.screens[1].Text(6, 25, 16), "Elf bis dreissig");
}

TEST_F(ComposerRun, MissingBankFilesSendTheUserToKonfig) {
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {{"FRAGEN.DAX", " Es sind keine Fragen vorhanden... "},
               {"THEMEN.DAX", " Es wurde keine Themenauswahl installiert... "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Installing again puts back the file that the previous case removed, so each case lacks
    // exactly one file. KONFIG.RAN goes too, since the mark of the first case would otherwise
    // satisfy the check in the second.
    Install(100);
    dir_.Remove("KONFIG.RAN");
    dir_.Remove(c.file);
    // There is no Esc in the script: the key that closes the message also ends the program and
    // starts konfig.
    RunResult r = Run("snapshot\nSpace\n");
    ASSERT_GE(r.screens.size(), 1u);
    std::string message = c.message;
    EXPECT_EQ(r.screens[0].Text(23, 18, static_cast<int>(message.size())), message);
    EXPECT_EQ(r.screens[0].Attr(23, 18), 79);
    EXPECT_TRUE(KonfigRan());
  }
}

TEST_F(ComposerRun, QuestionWithoutParametersSendsTheUserToKonfig) {
  FixtureQuestion broken = Question(12);
  // A question with no question lines counts as one without parameters. It is number 12, so the
  // browse first shows the good question 11 and meets the broken one after Space.
  broken.questionLines = 0;
  std::string fragen;
  for (int n = 1; n <= 100; ++n) fragen += testsupport::QuestionRecordBytes(n == 12 ? broken : Question(n));
  dir_.Write("FRAGEN.DAX", fragen);
  RunResult r = Run("Enter\nSpace\nsnapshot\nSpace\n");
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(r.screens[0].Text(12, 15, 52), " Es fehlen Zusatzparameter für die gewählte Frage ! ");
  EXPECT_EQ(r.screens[0].Text(13, 15, 53), " Mit KONFIG.EXE (Textedit) den Fehler beseitigen...  ");
  // The screen is blackened before the hand-over.
  EXPECT_EQ(r.Final().Text(12, 1, 1), "█");
  EXPECT_EQ(r.Final().Attr(12, 1), 0);
  EXPECT_TRUE(KonfigRan());
}

TEST_F(ComposerRun, QuestionWithATextSolutionCanBeMarked) {
  FixtureQuestion text = Question(11);
  text.answerLength = 14;
  // The solution is a text here and not the number of a choice. The composer must browse and mark
  // such a question like any other.
  text.solution = "Ohm sches Gesetz";
  std::string fragen;
  for (int n = 1; n <= 100; ++n) fragen += testsupport::QuestionRecordBytes(n == 11 ? text : Question(n));
  dir_.Write("FRAGEN.DAX", fragen);
  RunResult r = Run("Enter\nsnapshot\ntext J\nEsc\nEsc\n");
  EXPECT_EQ(r.screens[0].Text(1, 2, 14), "FRAGE: 11 - 30");
  EXPECT_EQ(Exam(), ExamLines({11}));
  EXPECT_TRUE(KonfigRan());
}

TEST_F(ComposerRun, WithoutKonfigTheComposerEndsAfterItsWork) {
  dir_.Remove("konfig");
  // The hand-over fails because there is no konfig to start. The exam has been written by then, so
  // the program only names KONFIG in its error output and still ends with status 0.
  RunResult r = Run("Enter\ntext J\nEsc\nEsc\n");
  EXPECT_EQ(Exam(), ExamLines({11}));
  EXPECT_NE(r.errorOutput.find("KONFIG"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

TEST_F(ComposerRun, ADisplayWithoutColoursIsRefused) {
  RunResult r = Run("snapshot\nSpace\n", {{"SAPIENTRON_DISPLAY", "1"}});
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_EQ(r.screens[0].Text(12, 20, 46), " Nur mit EGA/VGA und FARBMONITOR verwendbar ! ");
  // The refusal is an error exit and, unlike the missing bank files, does not hand over to konfig.
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(KonfigRan());
}

// ---- The exam on paper and in KLAUSUR.TXT -------------------------------------

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The loop ends when the text is used up, so a closing CR LF adds no empty last line:
  // "a\r\nb\r\n" gives two lines, and "a\r\nb" gives the same two. The line counts in the tests
  // below depend on this.
  while (pos < text.size()) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST_F(ComposerRun, ExamTextOfSeventeenAndThree) {
  dir_.Write("KLAUSUR.NUR", ExamLines({17, 3}));
  // The old content is longer than the new text of just under 3000 bytes, so anything left of it
  // behind the new text would show in the line count.
  dir_.Write("KLAUSUR.TXT", std::string(5000, 'x'));
  RunResult r = Run("F5\nsnapshot\nSpace\nEsc\n");
  // Where the file went stays on the screen until a key.
  ASSERT_FALSE(r.screens.empty());
  EXPECT_EQ(r.screens[0].Text(22, 2, 60), " KLAUSUR.TXT WURDE GESCHRIEBEN - BELIEBIGE TASTE DRÜCKEN... ");
  // The 14 cells beyond the path are the leading blank, the 12 characters of "/KLAUSUR.TXT" and
  // the closing blank.
  EXPECT_EQ(r.screens[0].Text(23, 2, static_cast<int>(dir_.Path().size()) + 14), " " + dir_.Path() + "/KLAUSUR.TXT ");
  EXPECT_EQ(r.screens[0].Attr(23, 2), 31);
  std::string text = dir_.Read("KLAUSUR.TXT");
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  std::vector<std::string> lines = SplitCrLf(text);
  // One title line and two blocks of 21 lines, each made of an empty line, the number line,
  // another empty line and the 18 stored lines. The blocks therefore start at index 1 and index
  // 22, in the order of the exam file and not of the numbers.
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[0], std::string(27, ' ') + "SAPIENTRON Version 1.1");
  int at = 1;
  for (int n : {17, 3}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(lines[static_cast<std::size_t>(at)], "");
    EXPECT_EQ(lines[static_cast<std::size_t>(at + 1)], "Frage-Nr:  " + std::to_string(n) + " ");
    EXPECT_EQ(lines[static_cast<std::size_t>(at + 2)], "");
    std::vector<std::string> stored = StoredLines(n);
    for (int k = 0; k < 18; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(at + 3 + k)], stored[static_cast<std::size_t>(k)]);
    at += 21;
  }
  EXPECT_TRUE(KonfigRan());
}

TEST_F(ComposerRun, ExamTextOfAnEmptyExamHoldsTheTitleLine) {
  // An exam file without numbers is still an exam, unlike a missing file, so the text is written
  // and holds just its title.
  dir_.Write("KLAUSUR.NUR", "");
  Run("F5\nSpace\nEsc\n");
  EXPECT_EQ(dir_.Read("KLAUSUR.TXT"), std::string(27, ' ') + "SAPIENTRON Version 1.1\r\n");
}

TEST_F(ComposerRun, OutputStopsAtANumberOutsideTheBankAndKeepsTheOldText) {
  // Question 5 is valid and comes before the 250 that stops the output, so text had already been
  // made when the failure came.
  dir_.Write("KLAUSUR.NUR", ExamLines({5, 250, 6}));
  dir_.Write("KLAUSUR.TXT", "alt\r\n");
  RunResult r = Run("F5\nsnapshot\nSpace\nEsc\n");
  // Only a complete exam replaces the text file.
  EXPECT_EQ(dir_.Read("KLAUSUR.TXT"), "alt\r\n");
  ASSERT_GE(r.screens.size(), 1u);
  EXPECT_EQ(r.screens[0].Text(12, 24, 34), " Keine Klausur-Datei vorhanden... ");
  EXPECT_EQ(r.screens[0].Text(23, 23, 39), " KLAUSUR.TXT wurde nicht geschrieben.  ");
  // The same failure with no old text must not leave a partial KLAUSUR.TXT behind either.
  dir_.Remove("KLAUSUR.TXT");
  Run("F5\nSpace\nEsc\n");
  EXPECT_FALSE(dir_.Exists("KLAUSUR.TXT"));
}

class ComposerPrintout : public ComposerRun {
 protected:
  RunResult Print(const std::string& keys = "F4\nEsc\n") {
    // Names a file in the test directory as the printer, so that Printed can compare the exact
    // bytes sent to it.
    return Run(keys, {{"SAPIENTRON_PRINTER", dir_.File("DRUCKER.PRN")}});
  }
  std::string Printed() const { return dir_.Read("DRUCKER.PRN"); }
};

TEST_F(ComposerPrintout, PrintsNumberRuleAndTextOfEachQuestion) {
  dir_.Write("KLAUSUR.NUR", ExamLines({17, 3}));
  struct Case {
    const char* kind;
    bool reset;
  } cases[] = {{"M\r\n", false}, {"l\r\n", true}, {"L\r\n", true}, {"X\r\n", false}, {nullptr, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "no PRINTER.DAX");
    if (c.kind)
      dir_.Write("PRINTER.DAX", c.kind);
    else
      dir_.Remove("PRINTER.DAX");
    // Clears the output of the case before, so that the comparison sees this case's printout
    // alone.
    dir_.Remove("DRUCKER.PRN");
    Print();
    std::string printed = Printed();
    std::string expected;
    for (int n : {17, 3}) {
      expected += "\r\nFRAGE-NR:  " + std::to_string(n) + " \r\n-------------\r\n";
      for (const auto& line : StoredLines(n)) expected += line + "\r\n";
    }
    // The literal is split because a hex escape takes every hex digit that follows it: in "\x1bE"
    // the E would become part of the number. Only the kinds "l" and "L" get this reset at the end;
    // "M", "X" and a missing PRINTER.DAX do not.
    if (c.reset) expected += "\x1b" "E";
    EXPECT_EQ(printed, expected);
    // A missing PRINTER.DAX means a matrix printer; it is not created.
    if (!c.kind) {
      EXPECT_FALSE(dir_.Exists("PRINTER.DAX"));
    }
  }
}

TEST_F(ComposerPrintout, EmptyExamPrintsOnlyTheLaserReset) {
  dir_.Write("KLAUSUR.NUR", "");
  dir_.Write("PRINTER.DAX", "L\r\n");
  Print();
  // With no questions there is no text to send, but the reset still goes out because it belongs to
  // the printer kind and not to a question.
  EXPECT_EQ(Printed(), "\x1b" "E");
}

TEST_F(ComposerPrintout, AnExamOfMoreThan200NumbersIsNeitherPrintedNorWritten) {
  std::vector<int> numbers(201, 4);
  dir_.Write("KLAUSUR.NUR", ExamLines(numbers));
  dir_.Write("PRINTER.DAX", "L\r\n");
  dir_.Write("KLAUSUR.TXT", "alt\r\n");
  Print("F4\nSpace\nF5\nSpace\nEsc\n");
  // An empty printer file is accepted as nothing printed. The test for existence comes first so
  // that a missing file is not read.
  EXPECT_FALSE(dir_.Exists("DRUCKER.PRN") && !Printed().empty());
  EXPECT_EQ(dir_.Read("KLAUSUR.TXT"), "alt\r\n");
  // 200 numbers are still an exam.
  numbers.pop_back();
  dir_.Write("KLAUSUR.NUR", ExamLines(numbers));
  // F4 gets no Space this time because a printout that works shows no message, while F5 still
  // waits for a key after writing.
  Print("F4\nF5\nSpace\nEsc\n");
  EXPECT_EQ(SplitCrLf(dir_.Read("KLAUSUR.TXT")).size(), 1u + 200u * 21u);
  // Each block: empty line, number line, rule, 18 lines of 78; then the reset.
  EXPECT_EQ(Printed().size(), 200u * (2 + 15 + 15 + 18 * 80) + 2);
}

TEST_F(ComposerPrintout, WithoutAnExamF4AndF5SayWhyNothingComesOut) {
  struct Case {
    const char* what;
    std::string exam;  // empty: no KLAUSUR.NUR
    std::string message;
  } cases[] = {
      {"no exam file", "", " Klausur-Datei nicht vorhanden..."},
      {"201 numbers", ExamLines(std::vector<int>(201, 4)),
       " Die Klausur hat mehr als 200 Fragen - mit F2 ansehen und kürzen... "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.exam.empty())
      dir_.Remove("KLAUSUR.NUR");
    else
      dir_.Write("KLAUSUR.NUR", c.exam);
    dir_.Write("KLAUSUR.TXT", "alt\r\n");
    RunResult r = Print("F4\nsnapshot\nSpace\nF5\nsnapshot\nSpace\nsnapshot\nEsc\n");
    ASSERT_GE(r.screens.size(), 3u);
    // The two messages differ in length and start in different columns, 24 and 6.
    int col = c.exam.empty() ? 24 : 6;
    // Screen 0 follows F4 and screen 1 follows F5: both commands have to give the same reason in
    // the same place.
    for (int i : {0, 1}) {
      EXPECT_EQ(r.screens[static_cast<std::size_t>(i)].Text(23, col, static_cast<int>(services::Utf8ToCp437(c.message).size())),
                c.message)
          << i;
      EXPECT_EQ(r.screens[static_cast<std::size_t>(i)].Attr(23, col), 79);
    }
    EXPECT_TRUE(r.screens[2].Contains("KLAUSUR-VORBEREITUNG"));
    EXPECT_FALSE(r.screens[2].Contains("200 Fragen"));
    EXPECT_FALSE(dir_.Exists("DRUCKER.PRN") && !Printed().empty());
    EXPECT_EQ(dir_.Read("KLAUSUR.TXT"), "alt\r\n");
  }
}

TEST_F(ComposerPrintout, PrinterSwitchedOffShowsTheWarningAndPrintsNothing) {
  dir_.Write("KLAUSUR.NUR", ExamLines({1}));
  struct Case {
    std::string printer;  // the setting; empty: no printer set
    const char* warning;
  } cases[] = {
      {"", "    ACHTUNG! KEIN DRUCKER EINGESTELLT (printer IN SAPIENTRON.INI) !    "},
      {dir_.File("fehlt/DRUCKER.PRN"), "  ACHTUNG! DER DRUCKER IST AUSGESCHALTET ODER KEIN PAPIER VORHANDEN !  "},
  };
  // The first case has no printer at all, the second names a file in a directory that does not
  // exist. The wording tells the two apart, so the user knows whether to change the setting or
  // look at the printer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    RunResult r = Run("snapshot\nF4\nsnapshot\nSpace\nsnapshot\nEsc\n", {{"SAPIENTRON_PRINTER", c.printer}});
    ASSERT_GE(r.screens.size(), 3u);
    EXPECT_EQ(r.screens[1].Text(23, 5, 71), c.warning);
    // 207 is the message colour 79 with 128 added, the bit that makes text blink.
    EXPECT_EQ(r.screens[1].Attr(23, 5), 207);
    // Comparing the whole screen, characters and colours, shows that the warning put back
    // everything it covered.
    EXPECT_EQ(r.screens[2].text, r.screens[0].text);
    EXPECT_EQ(r.screens[2].attrs, r.screens[0].attrs);
  }
}

// A printer that is there when asked but fails the printout itself: the
// command fails, or it does not end within printer_timeout.  The warning
// is the trainer's, and the screen comes back as it was.
TEST_F(ComposerPrintout, APrintoutThatFailsShowsTheWarning) {
  dir_.Write("KLAUSUR.NUR", ExamLines({1, 2}));
  const char* off = "  ACHTUNG! DER DRUCKER IST AUSGESCHALTET ODER KEIN PAPIER VORHANDEN !  ";
  struct Case {
    std::string printer;
    const char* warning;  // nullptr: printed
  } cases[] = {
      {"|/bin/false", off},
      {"|/bin/sh -c 'cat > /dev/null; exit 1'", off},
      {"|/bin/sh -c 'cat > /dev/null; exec sleep 30'", off},
      {"|/bin/sh -c 'cat > " + dir_.File("SPOOL.TXT") + "'", nullptr},
  };
  // The first command fails without reading its input, the second reads it all and then reports an
  // error, and the third reads it all but sleeps far beyond the timeout of 0.5 seconds. The last
  // succeeds and keeps what it was sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    RunResult r = Run("snapshot\nF4\nsnapshot\nSpace\nsnapshot\nEsc\n",
                      {{"SAPIENTRON_PRINTER", c.printer}, {"SAPIENTRON_PRINTER_TIMEOUT", "0.5"}});
    ASSERT_GE(r.screens.size(), 2u);
    if (!c.warning) {
      // A good printout shows no warning, so the Space in the script has nothing to close and the
      // later screens are not compared. Finding question 2, the last of the exam, shows that the
      // printout went through to its end.
      EXPECT_FALSE(r.screens[1].Contains("ACHTUNG!"));
      EXPECT_NE(dir_.Read("SPOOL.TXT").find("FRAGE-NR:  2 "), std::string::npos);
      continue;
    }
    ASSERT_GE(r.screens.size(), 3u);
    EXPECT_EQ(r.screens[1].Text(23, 5, 71), c.warning);
    EXPECT_EQ(r.screens[1].Attr(23, 5), 207);
    EXPECT_EQ(r.screens[2].text, r.screens[0].text);
  }
}

// ---- The error handler -------------------------------------------------------------

TEST_F(ComposerRun, AnExamFileThatCannotBeOpenedSkipsTheMark) {
  // A directory under the name of the exam file cannot be opened for writing, whatever rights the
  // test runs with.
  ASSERT_EQ(::mkdir(dir_.File("KLAUSUR.NUR").c_str(), 0755), 0);
  RunResult r = Run("Enter\ntext J\nsnapshot\nSpace\nsnapshot\nEsc\nEsc\n");
  ASSERT_GE(r.screens.size(), 2u);
  // The box on row 3 in the warning colours, over the question.
  EXPECT_EQ(r.screens[0].Text(4, 27, 27), "Beliebige Taste drücken... ");
  EXPECT_EQ(r.screens[0].Attr(4, 27), 79);
  // The composer goes on with the next question; the counter stayed.
  EXPECT_EQ(r.screens[1].Text(1, 2, 14), "FRAGE: 12 - 30");
  EXPECT_EQ(r.screens[1].Text(1, 60, 19), "MARKIERTE FRAGEN: 0");
  EXPECT_FALSE(r.screens[1].Contains("Beliebige Taste"));
  EXPECT_TRUE(KonfigRan());
}

TEST_F(ComposerRun, OtherAppendFailuresEndWithTheErrorReport) {
  // A link that points to itself cannot be opened for any reason of use.
  ASSERT_EQ(::symlink("KLAUSUR.NUR", dir_.File("KLAUSUR.NUR").c_str()), 0);
  // Where the directory in the test above cost just one mark, this failure ends the program:
  // status 1, the report on row 24 and no start of konfig.
  RunResult r = Run("Enter\ntext J\nSpace\nEsc\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.Final().Row(24).starts_with("ErrorCode:  127  /  5  KLAUSUR.EXE"));
  EXPECT_FALSE(KonfigRan());
}

TEST_F(ComposerRun, AReviewWhoseKeepCannotBeWrittenLeavesTheExam) {
  dir_.Write("KLAUSUR.NUR", ExamLines({2, 3, 4}));
  // The review copy cannot be created: each keep is refused and skipped.
  ASSERT_EQ(::mkdir(dir_.File("KLSRCOPY.NUR").c_str(), 0755), 0);
  // J on question 2 fails and Space closes the box, N drops 3, and J on question 4 fails again.
  // The review has then reached its end, and the last snapshot shows the main screen.
  RunResult r = Run("F2\ntext J\nsnapshot\nSpace\ntext N\ntext J\nSpace\nsnapshot\nEsc\n");
  ASSERT_GE(r.screens.size(), 2u);
  EXPECT_EQ(r.screens[0].Text(4, 27, 27), "Beliebige Taste drücken... ");
  EXPECT_TRUE(r.screens[1].Contains("KLAUSUR-VORBEREITUNG"));
  // A review missing a kept question must not replace (or delete) the exam.
  EXPECT_EQ(Exam(), ExamLines({2, 3, 4}));
}

TEST(ExamNumberCountTest, CountsEveryNumberOfTheFile) {
  struct Case {
    std::string content;
    int count;
  } cases[] = {
      {"", 0},
      {" 17 \r\n 3 \r\n", 2},
      {"1,2 3\r\n4", 4},
      {"1,,2", 2},
      {" 5 \r\n\x1a 6 \r\n", 1},
  };
  // Blanks, commas and line ends all separate numbers, so "1,2 3\r\n4" counts 4. The gap in "1,,2"
  // adds nothing, and the byte 0x1a ends the text, so the 6 behind it is left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    EXPECT_EQ(composer::ExamNumberCount(c.content), c.count);
  }
}

}  // namespace
