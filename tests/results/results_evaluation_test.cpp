// The evaluation screen: its figures, the one log line of a session, the
// frozen figures afterwards, and the keys P, D and S.
#include <sys/stat.h>

#include "results_fixture.h"
#include "services/filecrpt.h"

namespace {

// Each test starts inside the temporary directory with loaded screen images, an empty log and a
// finished but not yet evaluated session. The usual path is a scripted Run of Evaluate, then
// checks on snapshots, session and log. Run installs a new backend, so snapshot numbers start at 0
// again with each call.
class EvaluationTest : public resultstest::ScreenTest {
 protected:
  void SetUp() override {
    // The base must go first: it changes into the temporary directory, where the relative file
    // names below are looked up, and resets the trainer.
    ScreenTest::SetUp();
    auto& t = trainer::Trainer();
    ASSERT_EQ(console::LoadScreenImage("auswert.Scr", t.evaluationImage), console::ImageLoad::kOk);
    ASSERT_EQ(console::LoadScreenImage("bild.scr", t.mainImage), console::ImageLoad::kOk);
    PrepareSession();
  }
  // Also called between the cases of a loop, because an evaluation freezes the session and adds a
  // log line. It does not reset the frozen results; the base SetUp does that once per test.
  void PrepareSession() {
    WriteLog({});
    trainer::Session() = trainer::SessionState{};
    // A whole-bank exam of 10 questions: 7 right, 25 of 30 points.
    auto& s = trainer::Session();
    s.sessionSize = 10;
    s.answeredCount = 10;
    s.rightCount = 7;
    s.wrongCount = 3;
    s.wrongQuestions = {2, 5, 9};
    s.wrongAnswers = {"1", "3", "2"};
    // 25 of 30 points are 83 percent, between the fixture's thresholds 87 and 75, which makes the
    // expected grade 2, "GUT !".
    s.pointsEarned = 25;
    s.pointsPossible = 30;
    s.sessionTitle = "GESAMTPRÜFUNG"_cp;
    s.titleColumn = 34;
    s.startTime = "08:59:30";
    s.endTime = "09:10:05";
    // The same moments as seconds since the epoch: 10 minutes 35 apart.
    s.startedAt = 1797929970;
    // The clock texts and these seconds are separate fields and must be changed together: 08:59:30
    // plus 635 seconds is 09:10:05, shown as 00:10:35.
    s.endedAt = s.startedAt + 635;
    s.sessionFinished = true;
  }
  // Reads from the backend of the latest Run, so a Run must come before it. A snapshot that was
  // not taken makes at() throw.
  testsupport::ScreenShot Shot(std::size_t n) { return testsupport::ParseScreenFile(backend_->Snapshots().at(n))[0]; }
  // A frame character takes several bytes in UTF-8, so the fill constructor of std::string cannot
  // repeat it.
  static std::string Repeat(const char* utf8, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += utf8;
    return s;
  }
};

TEST_F(EvaluationTest, FirstEvaluationShowsTheFiguresAndLogsTheSession) {
  // The result 0 means that Evaluate returned by itself; had it waited for a key after Esc, Run
  // would give 3.
  EXPECT_EQ(Run("snapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
  auto shot = Shot(0);
  struct Figure {
    int row, col;
    const char* text;
    int attr;
  } figures[] = {
      {5, 19, "Meier", 31},          {5, 59, "22.12.26", 31},   {8, 31, "08:59:30 - 09:10:05", 31},
      {8, 58, "00:10:35", 31},       {16, 22, " 10", 47},       {12, 36, "GESAMTPRÜFUNG", 47},
      {16, 35, " 3", 47},            {16, 51, "GUT !", 47},     {20, 29, " 25", 47},
      {20, 47, " 30", 32},           {25, 2, "P > PROTOKOLL │", 31}, {25, 18, "D > DRUCKEN │", 31},
      {25, 32, "S > STATISTIK │", 31}, {25, 61, "│ [ESC] > HAUPTMENÜ ", 31},
      {1, 24, "│ *** SAPIENTRON-AUSWERTUNG *** │", 31},
  };
  // Text counts screen cells, not bytes: "GESAMTPRÜFUNG" has 14 bytes in UTF-8 but fills 13 cells.
  // The text is therefore decoded first to get its width. The attribute is checked at the first
  // cell of each figure.
  for (const auto& f : figures) {
    std::u32string wide;
    std::size_t pos = 0;
    std::string text = f.text;
    while (pos < text.size()) wide.push_back(services::DecodeUtf8(text, pos));
    EXPECT_EQ(shot.Text(f.row, f.col, static_cast<int>(wide.size())), f.text) << f.row << "," << f.col;
    EXPECT_EQ(shot.Attr(f.row, f.col), f.attr) << f.row << "," << f.col;
  }
  EXPECT_EQ(shot.Text(1, 1, 1), "█");
  EXPECT_EQ(shot.Attr(1, 1), 1);
  EXPECT_EQ(shot.Text(3, 1, 5), "     ");  // the background image
  EXPECT_EQ(shot.Attr(3, 1), 0x1F);
  EXPECT_FALSE(console::CursorVisible());

  // ESC reveals the main screen.
  EXPECT_EQ(console::ScreenCharAt(12, 40), 0xB1);

  // One log line, field by field.
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  auto e = trainer::ParseLogLine(lines[0]);
  EXPECT_EQ(e.name, "Meier");
  EXPECT_EQ(e.date, "22.12.26");
  EXPECT_EQ(e.time, "10:42");
  // The title is cut to 11 characters in the log, while the screen shows all 13.
  EXPECT_EQ(e.title, "GESAMTPRÜFU"_cp);
  // Number fields come back without their leading blank and padded on the right: " 10" on the
  // screen is "10 " here.
  EXPECT_EQ(e.questions, "10 ");
  EXPECT_EQ(e.duration, "00:10:35");
  EXPECT_EQ(e.errors, "3  ");
  EXPECT_EQ(e.points, "25  ");
  EXPECT_EQ(e.grade, "2");
  // Eight columns of 14 characters make 112, and the grade digit is the last one.
  EXPECT_EQ(lines[0].size(), 113u);

  // The session is frozen now.
  const auto& s = trainer::Session();
  // Both flags matter later: once they are cleared, ShowEvaluationAgain shows nothing.
  EXPECT_TRUE(s.replayMode);
  EXPECT_TRUE(s.learningMode);
  EXPECT_FALSE(s.formalExam);
  EXPECT_EQ(s.sessionSize, 10);
  const auto& frozen = trainer::Frozen();
  EXPECT_TRUE(frozen.valid);
  EXPECT_EQ(frozen.questionsText, " 10");
  EXPECT_EQ(frozen.errorCount, 3);
  EXPECT_EQ(frozen.gradeText, "GUT !");
}

TEST_F(EvaluationTest, LaterEvaluationsShowTheFrozenFiguresAndWriteNothing) {
  EXPECT_EQ(Run("Esc\n", [] { trainer::Evaluate(); }), 0);
  // As after a replay of the three wrong answers.
  auto& s = trainer::Session();
  // Each value changed here differs from the frozen one, so a screen built from the live session
  // would fail the checks below.
  s.sessionTitle = "FEHLERPROTOKOLL";
  s.answeredCount = 3;
  s.rightCount = 0;
  s.endTime = "11:00:00";
  EXPECT_EQ(Run("snapshot\nEsc\n", [] { trainer::ShowEvaluationAgain(); }), 0);
  auto shot = Shot(0);
  EXPECT_EQ(shot.Text(12, 36, 13), "GESAMTPRÜFUNG");
  EXPECT_EQ(shot.Text(16, 22, 3), " 10");
  EXPECT_EQ(shot.Text(16, 35, 2), " 3");
  EXPECT_EQ(shot.Text(8, 31, 19), "08:59:30 - 09:10:05");
  EXPECT_EQ(shot.Text(8, 58, 8), "00:10:35");
  EXPECT_EQ(shot.Text(16, 51, 5), "GUT !");
  // The title is put back into the session too, not just drawn.
  EXPECT_EQ(s.sessionTitle, "GESAMTPRÜFUNG"_cp);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(EvaluationTest, SessionsThatAreNotEvaluated) {
  struct Case {
    const char* what;
    std::function<void(trainer::SessionState&)> change;
  } cases[] = {
      {"no question passed", [](auto& s) { s.answeredCount = 0; }},
      {"not finished", [](auto& s) { s.sessionFinished = false; }},
      {"learning", [](auto& s) { s.learningMode = true; }},
      {"no title", [](auto& s) { s.sessionTitle.clear(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh session for each case, so that exactly one condition is broken at a time.
    PrepareSession();
    c.change(trainer::Session());
    console::ScreenImage before{};
    // With an empty script, a wait for a key would end in status 3; the 0 shows that Evaluate
    // returned at once.
    EXPECT_EQ(Run("", [&] {
                // Taken inside the body, because Run has by then installed the new console and set
                // the colour.
                before = console::Screen();
                trainer::Evaluate();
              }),
              0);
    EXPECT_TRUE(console::Screen() == before);
    EXPECT_TRUE(LogLines().empty());
  }
}

TEST_F(EvaluationTest, ShownAgainOnlyForTheLearnerWhoseSessionItWas) {
  // Before any evaluation in this run: nothing.
  EXPECT_EQ(Run("", [] { trainer::ShowEvaluationAgain(); }), 0);
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Run("Esc\n", [] { trainer::Evaluate(); }), 0);

  trainer::Trainer().currentUser = "Schulz";
  EXPECT_EQ(Run("", [] { trainer::ShowEvaluationAgain(); }), 0);  // returns without a screen
  // The refused call for the other learner must not have dropped the frozen figures.
  trainer::Trainer().currentUser = "Meier";
  EXPECT_EQ(Run("Esc\n", [] { trainer::ShowEvaluationAgain(); }), 0);
  EXPECT_EQ(console::ScreenCharAt(12, 40), 0xB1);

  // A new session drops the frozen state, even when it is never finished.
  trainer::Session().replayMode = false;
  trainer::Session().learningMode = false;
  EXPECT_EQ(Run("", [] { trainer::ShowEvaluationAgain(); }), 0);
  EXPECT_EQ(LogLines().size(), 1u);
}

TEST_F(EvaluationTest, NoProtocolWithoutErrors) {
  auto& s = trainer::Session();
  s.rightCount = 10;
  s.wrongCount = 0;
  s.wrongQuestions.clear();
  s.wrongAnswers.clear();
  EXPECT_EQ(Run("text p\nsnapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
  auto shot = Shot(0);
  EXPECT_EQ(shot.Text(24, 16, 49), " BEI 0 FEHLER IST KEIN FEHLERPROTOKOLL MÖGLICH ! ");
  // 207 is 79, bright white on red, with the top bit (128) added.
  EXPECT_EQ(shot.Attr(24, 16), 207);
  EXPECT_EQ(s.sessionTitle, "GESAMTPRÜFUNG"_cp);
  EXPECT_FALSE(s.replayPending);
}

TEST_F(EvaluationTest, SessionWithoutGrade) {
  // The last threshold is raised from 0 to 10. 2 of 30 points are under 7 percent and miss it;
  // with 0 the lowest grade would still be reached.
  trainer::Trainer().gradeThresholds = {87, 75, 62, 50, 30, 10};
  trainer::Session().pointsEarned = 2;
  EXPECT_EQ(Run("snapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
  EXPECT_EQ(Shot(0).Text(16, 51, 12), "            ");
  auto lines = LogLines();
  ASSERT_EQ(lines.size(), 1u);
  // One less than a graded line, as the digit in column 113 is absent.
  EXPECT_EQ(lines[0].size(), 112u);
  EXPECT_EQ(trainer::ParseLogLine(lines[0]).gradeNumber, 0);
}

TEST_F(EvaluationTest, LogThatCannotBeWrittenIsReported) {
  // PrepareSession has created the log file, and mkdir fails on a name that exists. A directory in
  // its place cannot be opened for writing, even by root.
  dir_.Remove("MASTER.DAX");
  ASSERT_EQ(::mkdir(dir_.File("MASTER.DAX").c_str(), 0755), 0);
  EXPECT_EQ(Run("snapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
  EXPECT_NE(Shot(0).Row(24).find("ERGEBNIS KONNTE NICHT IN MASTER.DAX GESPEICHERT WERDEN"), std::string::npos);
}

TEST_F(EvaluationTest, ResultSheetLayout) {
  UsePrinterFile("druck.prn");
  EXPECT_EQ(Run("text D\nEsc\n", [] { trainer::Evaluate(); }), 0);
  auto lines = services::SplitLines(services::Cp437ToUtf8(dir_.Read("druck.prn")));
  const std::string rule = std::string(9, ' ') + Repeat("─", 62);
  const std::string doubleRule = std::string(27, ' ') + Repeat("═", 24);
  std::vector<std::string> expected;
  for (int i = 1; i <= 13; ++i) expected.push_back("SAPIENTRON Testschule, Zeile " + std::to_string(i));
  // The figures stand in fixed columns: 7 blanks follow the two-digit " 10", where a one-digit
  // number would have 8.
  for (const std::string& line : std::vector<std::string>{
           "", "", "",
           std::string(9, ' ') + "NAME: Meier" + std::string(36, ' ') + "DATUM: 22.12.26",
           rule, "",
           std::string(9, ' ') + "PRÜFUNGSDAUER: 08:59:30 - 09:10:05" + std::string(12, ' ') + "GESAMT: 00:10:35",
           rule, "",
           std::string(9, ' ') + "ART DER PRÜFUNG: GESAMTPRÜFUNG",
           rule, "",
           std::string(9, ' ') + "FRAGEN:  10" + std::string(7, ' ') + "FEHLER:  3" + std::string(8, ' ') +
               "PUNKTEZAHL:  25 VON 30",
           rule, "", "", "",
           doubleRule,
           std::string(28, ' ') + "LEISTUNG: GUT !",
           doubleRule,
           "", "", ""})
    expected.push_back(line);
  // Stops here on a difference, since the loop below indexes both lists by the expected size.
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  // CP437 bytes as stored: ─ 196, ═ 205, Ü 154.
  const std::string raw = dir_.Read("druck.prn");
  // The comparison above went through the conversion to UTF-8; these checks look at the bytes in
  // the file itself.
  EXPECT_NE(raw.find(std::string(62, static_cast<char>(196))), std::string::npos);
  EXPECT_NE(raw.find(std::string(24, static_cast<char>(205))), std::string::npos);
  EXPECT_NE(raw.find(std::string("PR") + static_cast<char>(154) + "FUNGSDAUER"), std::string::npos);
}

TEST_F(EvaluationTest, LaserPrinterResetAfterThePrintout) {
  UsePrinterFile("druck.prn");
  struct Case {
    const char* kind;
    bool reset;
  } cases[] = {{"l", true}, {"L", true}, {"M", false}, {"m", false}, {"X", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // The file target appends, so the file is removed to leave one printout per case. The session
    // is not prepared again: from the second case on, D prints from the frozen evaluation.
    dir_.Remove("druck.prn");
    trainer::Trainer().printerKind = c.kind;
    EXPECT_EQ(Run("text d\nEsc\n", [] { trainer::Evaluate(); }), 0);
    const std::string printed = dir_.Read("druck.prn");
    // Guards the subtraction below, which would wrap around for a file of fewer than two bytes.
    ASSERT_GT(printed.size(), 2u);
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(printed.substr(printed.size() - 2) == "\x1b" "E", c.reset);
  }
}

TEST_F(EvaluationTest, PrinterSwitchedOffLeavesTheScreenAsItWas) {
  const char* off = "  ACHTUNG! DER DRUCKER IST AUSGESCHALTET ODER KEIN PAPIER VORHANDEN !  ";
  struct Case {
    std::string printer;  // the setting; empty: no printer set
    const char* warning;
  } cases[] = {
      {"", "    ACHTUNG! KEIN DRUCKER EINGESTELLT (printer IN SAPIENTRON.INI) !    "},
      {dir_.File("fehlt/druck.prn"), off},
      // A spooler that hangs: ended after printer_timeout seconds.
      {"|sh -c 'cat > /dev/null; exec sleep 1000'", off},
  };
  ::setenv("SAPIENTRON_PRINTER_TIMEOUT", "0.3", 1);
  // The timeout is set for the loop and removed behind it, as the base TearDown unsets just
  // SAPIENTRON_PRINTER.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    ::setenv("SAPIENTRON_PRINTER", c.printer.c_str(), 1);
    services::ReloadSettings();
    PrepareSession();
    // The three snapshots are the evaluation, the warning over it, and the screen after a key has
    // dismissed the warning.
    EXPECT_EQ(Run("snapshot\ntext d\nsnapshot\nSpace\nsnapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
    EXPECT_EQ(Shot(1).Text(24, 5, 71), c.warning);
    EXPECT_EQ(Shot(1).Attr(24, 5), 207);
    EXPECT_EQ(backend_->Snapshots()[2], backend_->Snapshots()[0]);
  }
  ::unsetenv("SAPIENTRON_PRINTER_TIMEOUT");
  EXPECT_FALSE(dir_.Exists("druck.prn"));
}

TEST_F(EvaluationTest, StatisticsFromTheEvaluationScreen) {
  // The first Esc leaves the statistics, the second the evaluation.
  EXPECT_EQ(Run("snapshot\ntext s\nsnapshot\nEsc\nsnapshot\nEsc\n", [] { trainer::Evaluate(); }), 0);
  EXPECT_NE(backend_->Snapshots()[1], backend_->Snapshots()[0]);
  EXPECT_EQ(Shot(1).Text(11, 15, 2), " 1");  // the session just logged
  EXPECT_EQ(backend_->Snapshots()[2], backend_->Snapshots()[0]);
}

TEST_F(EvaluationTest, DissolveCopiesEveryCellOfTheImage) {
  console::ScreenImage image{};
  // Each index gets its own pair of values: 0 gives {0, 0} and 251 gives {0, 1}. A cell copied to
  // the wrong place is therefore noticed.
  for (std::size_t i = 0; i < image.size(); ++i)
    image[i] = console::Cell{static_cast<std::uint8_t>(i % 251), static_cast<std::uint8_t>(i / 251)};
  Run("", [&] {
    console::ClearScreen();
    trainer::DissolveImage(image, 0);
  });
  EXPECT_TRUE(console::Screen() == image);
}

}  // namespace
