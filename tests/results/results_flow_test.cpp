// Whole trainer runs in scripted mode: an exam through its evaluation, the
// error protocol, the result sheet, the statistics, the list; twenty
// trainers evaluating at the same time in one directory; and the results
// screens in a real terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "tmux.h"
#include "trainer/results/resultslog.h"

extern char** environ;

namespace {

using testsupport::ScreenShot;

// Every question of the bank has the solution 2 and is worth 3 points, so
// that a script knows its result whatever questions are drawn.
void WriteUniformBank(const testsupport::TempDir& dir) {
  std::string fragen, help;
  for (int n = 1; n <= 20; ++n) {
    // Made whole, not assigned field by field: g++ 12 warns falsely about
    // texts assigned to the strings of a fresh record.
    const testsupport::FixtureQuestion q{
        {std::string("Frage ").append(std::to_string(n)).append(": Welche Antwort ist richtig?"), "", "1 = erste Antwort",
         "2 = zweite Antwort", "3 = dritte Antwort"},
        1, 1, 3, "2", "3", {}};
    fragen += testsupport::QuestionRecordBytes(q);
    help += testsupport::HelpRecordBytes(q);
  }
  dir.Write("FRAGEN.DAX", fragen);
  dir.Write("HELP.DAX", help);
}

// Log in (registering the name), GESAMTPRÜFUNG with 5 questions: three
// wrong answers, then two minutes, then two right ones.
// The learner thinks `seconds` over the last question.
std::string ExamKeys(const std::string& user, long seconds = 125) {
  return "Enter\ntext " + user + "\nEnter\ntext pw\nEnter\ntext j\n" +
         "Right\nEnter\nEnter\n"
         "text 1\ntext j\ntext 1\ntext j\ntext 1\ntext j\n"
         "text 2\ntext j\nsleep " + std::to_string(seconds) + "\ntext 2\ntext j\n";
}

std::string Repeat(const char* utf8, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += utf8;
  return s;
}

class ResultsFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteFixtureInstallation(dir_);
    WriteUniformBank(dir_);
  }
  std::vector<std::string> PlainLog() {
    std::string data = dir_.Read("MASTER.DAX");
    services::ScrambleBytes(data, services::Settings{}.scrambleKey, services::Settings{}.mixConstant);
    return services::SplitLines(data);
  }
  testsupport::TempDir dir_;
};

TEST_F(ResultsFlow, ExamEvaluationProtocolPrintoutStatisticsAndList) {
  const std::string keys = ExamKeys("meier") +
                           "snapshot\n"                                                   // 0 evaluation
                           "text p\nsnapshot\nSpace\nsnapshot\nSpace\nsnapshot\nSpace\n"  // 1-3 replay
                           "snapshot\n"                                                   // 4 evaluation again
                           "text d\ntext s\nsnapshot\nEsc\n"                               // 5 statistics
                           "snapshot\nEsc\n"                                               // 6 evaluation
                           "snapshot\n"                                                   // 7 main menu
                           "Right\nDown\nEnter\nsnapshot\nEsc\n"                           // 8 LISTE
                           "Down\nEnter\nsnapshot\nEsc\n"                                  // 9 STATISTIK
                           "snapshot\n";                                                  // 10
  auto run = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + keys, "22.12.2026 09:00:00",
                                      {{"SAPIENTRON_PRINTER", dir_.File("druck.prn")}});
  ASSERT_GE(run.screens.size(), 11u) << run.errorOutput;

  // The evaluation.
  const ScreenShot& eval = run.screens[0];
  struct Figure {
    int row, col;
    const char* text;
  } figures[] = {{1, 24, "│ *** SAPIENTRON-AUSWERTUNG *** │"},
                 {5, 19, "Meier"},
                 {5, 59, "22.12.26"},
                 {8, 31, "09:00:00 - 09:02:05"},
                 {8, 58, "00:02:05"},
                 {12, 36, "GESAMTPRÜFUNG"},
                 {16, 22, " 5"},
                 {16, 35, " 3"},
                 {16, 51, "MANGELHAFT"},  // 6 of 15 points: 40 %
                 {20, 29, " 6"},
                 {20, 47, " 15"}};
  for (const auto& f : figures) {
    std::u32string wide;
    std::size_t pos = 0;
    std::string text = f.text;
    while (pos < text.size()) wide.push_back(services::DecodeUtf8(text, pos));
    EXPECT_EQ(eval.Text(f.row, f.col, static_cast<int>(wide.size())), f.text) << f.row << "," << f.col;
  }

  // The error protocol shows exactly the three wrong questions, in order,
  // with the answers given; then the evaluation is back unchanged.
  std::vector<std::string> wrong;
  for (const auto& line : services::SplitLines(dir_.Read("MEIER.FEH")))
    wrong.push_back(line.substr(1, line.size() - 2));
  ASSERT_EQ(wrong.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const ScreenShot& replay = run.screens[1 + k];
    EXPECT_TRUE(replay.Contains("│ FEHLERPROTOKOLL │")) << k;
    EXPECT_TRUE(replay.Contains("Frage: " + std::to_string(k + 1) + " - 3")) << k;
    EXPECT_EQ(replay.Text(3, 2, 7 + static_cast<int>(wrong[k].size())), "Frage " + wrong[k] + ":") << k;
    EXPECT_TRUE(replay.Contains("Ihre Eingabe: █1")) << k;
  }
  EXPECT_EQ(run.screens[4].Text(16, 35, 2), " 3");
  EXPECT_EQ(run.screens[4].Text(12, 36, 13), "GESAMTPRÜFUNG");

  // D: the result sheet on the file target, line by line.
  auto sheet = services::SplitLines(services::Cp437ToUtf8(dir_.Read("druck.prn")));
  const std::string rule = std::string(9, ' ') + Repeat("─", 62);
  const std::string doubleRule = std::string(27, ' ') + Repeat("═", 24);
  std::vector<std::string> expected;
  for (int i = 1; i <= 13; ++i) expected.push_back("SAPIENTRON Testschule, Zeile " + std::to_string(i));
  for (const char* empty : {"", "", ""}) expected.push_back(empty);
  expected.push_back(std::string(9, ' ') + "NAME: Meier" + std::string(36, ' ') + "DATUM: 22.12.26");
  expected.push_back(rule);
  expected.push_back("");
  expected.push_back(std::string(9, ' ') + "PRÜFUNGSDAUER: 09:00:00 - 09:02:05" + std::string(12, ' ') +
                     "GESAMT: 00:02:05");
  expected.push_back(rule);
  expected.push_back("");
  expected.push_back(std::string(9, ' ') + "ART DER PRÜFUNG: GESAMTPRÜFUNG");
  expected.push_back(rule);
  expected.push_back("");
  expected.push_back(std::string(9, ' ') + "FRAGEN:  5" + std::string(8, ' ') + "FEHLER:  3" + std::string(8, ' ') +
                     "PUNKTEZAHL:  6 VON 15");
  expected.push_back(rule);
  for (const char* empty : {"", "", ""}) expected.push_back(empty);
  expected.push_back(doubleRule);
  expected.push_back(std::string(28, ' ') + "LEISTUNG: MANGELHAFT");
  expected.push_back(doubleRule);
  for (const char* empty : {"", "", ""}) expected.push_back(empty);
  ASSERT_EQ(sheet.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(sheet[i], expected[i]) << "sheet line " << i + 1;

  // S: the statistics of this one session, then ESC back to the evaluation.
  const ScreenShot& stats = run.screens[5];
  EXPECT_EQ(stats.Text(11, 15, 2), " 1");
  EXPECT_EQ(stats.Text(13, 16, 8), "00:02:05");
  EXPECT_EQ(stats.Text(15, 15, 2), " 5");
  EXPECT_EQ(stats.Text(17, 15, 2), " 3");
  EXPECT_EQ(stats.Text(19, 15, 5), " 5.00");
  EXPECT_EQ(stats.Text(9, 16, 19), "22.12.26 - 22.12.26");
  EXPECT_EQ(run.screens[6].Text(16, 51, 10), "MANGELHAFT");
  EXPECT_TRUE(run.screens[7].Contains("MENÜAUSWAHL"));

  // LISTE and STATISTIK from the menu.
  const ScreenShot& list = run.screens[8];
  EXPECT_EQ(list.Text(3, 2, 5), "Meier");
  EXPECT_EQ(list.Text(3, 15, 8), "22.12.26");
  EXPECT_EQ(list.Text(3, 25, 5), "09:02");
  EXPECT_EQ(list.Text(3, 32, 11), "GESAMTPRÜFU");
  EXPECT_EQ(list.Text(3, 46, 1), "5");
  EXPECT_EQ(list.Text(3, 51, 8), "00:02:05");
  EXPECT_EQ(list.Text(3, 63, 1), "3");
  EXPECT_EQ(list.Text(3, 70, 1), "6");
  EXPECT_EQ(list.Text(3, 77, 1), "5");
  EXPECT_EQ(list.Text(25, 60, 21), "│  DURCHSCHNITT: 5.00");
  EXPECT_EQ(run.screens[9].Text(11, 15, 2), " 1");

  // The log: one line, column by column, and never plain on disk.
  auto log = PlainLog();
  ASSERT_EQ(log.size(), 1u);
  const std::string line = log[0];
  ASSERT_EQ(line.size(), 113u);
  struct Zone {
    int from, to;
    std::string text;
  } zones[] = {{1, 14, "Meier"},       {15, 28, "22.12.26"}, {29, 42, "09:02"},
               {43, 56, "GESAMTPRÜFU"_cp}, {57, 70, " 5"},       {71, 84, "00:02:05"},
               {85, 98, " 3 "},        {99, 112, " 6"},      {113, 113, "5"}};
  for (const auto& z : zones) {
    std::string expectedZone = z.text;
    expectedZone.resize(static_cast<std::size_t>(z.to - z.from + 1), ' ');
    EXPECT_EQ(line.substr(static_cast<std::size_t>(z.from - 1), expectedZone.size()), expectedZone) << z.from;
  }
  EXPECT_EQ(dir_.Read("MASTER.DAX").find("Meier"), std::string::npos);
}

// An error file that cannot be written (here a directory stands in its
// place) loses nothing of the exam: the evaluation, its log line and the
// replay are all there, and the failure is said naming the file.
// The duration on the evaluation and in the results log is the time the
// session really took, across midnight and beyond a day too.
TEST_F(ResultsFlow, TheDurationIsTheRealTimeAcrossMidnightAndADay) {
  struct Case {
    const char* start;
    long seconds;
    const char *times, *duration;
  } cases[] = {
      {"22.12.2026 23:58:00", 180, "23:58:00 - 00:01:00", "00:03:00"},
      {"22.12.2026 09:00:00", 86400 + 125, "09:00:00 - 09:02:05", "24:02:05"},
  };
  for (const Case& c : cases) {
    dir_.Remove("MASTER.DAX");
    auto run = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + ExamKeys("meier", c.seconds) +
                                                          "snapshot\n", c.start);
    ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
    EXPECT_EQ(run.screens[0].Text(8, 31, 19), c.times) << c.start;
    EXPECT_EQ(run.screens[0].Text(8, 58, 8), c.duration) << c.start;
    auto log = PlainLog();
    ASSERT_EQ(log.size(), 1u) << c.start;
    EXPECT_EQ(trainer::ParseLogLine(log[0]).duration, c.duration) << c.start;
  }
}

TEST_F(ResultsFlow, UnwritableErrorFileLeavesTheResultStanding) {
  ASSERT_EQ(::mkdir(dir_.File("MEIER.FEH").c_str(), 0755), 0);
  const std::string keys = ExamKeys("meier") + "snapshot\ntext p\nsnapshot\n";
  auto run = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + keys);
  ASSERT_GE(run.screens.size(), 2u) << run.errorOutput;
  const ScreenShot& eval = run.screens[0];
  EXPECT_TRUE(eval.Contains("*** SAPIENTRON-AUSWERTUNG ***"));
  EXPECT_EQ(eval.Text(16, 51, 10), "MANGELHAFT");
  const std::string warning = " ACHTUNG! DIE FEHLERDATEI Meier.feh KONNTE NICHT GESCHRIEBEN WERDEN ! ";
  EXPECT_EQ(eval.Text(23, 41 - static_cast<int>(warning.size()) / 2, static_cast<int>(warning.size())), warning);
  EXPECT_EQ(eval.Attr(23, 41 - static_cast<int>(warning.size()) / 2), 207);
  EXPECT_FALSE(eval.Contains("MASTER.DAX"));  // the log line was written
  auto log = PlainLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(trainer::ParseLogLine(log[0]).gradeNumber, 5);
  // The wrong answers are still the session's: P replays the first of them.
  EXPECT_TRUE(run.screens[1].Contains("│ FEHLERPROTOKOLL │"));
  EXPECT_TRUE(run.screens[1].Contains("Frage: 1 - 3"));
}

// D with a letterhead of fewer than 13 lines: the message of the missing
// letterhead, and after a key the evaluation as it was; nothing printed,
// the session neither restarted nor logged twice.
TEST_F(ResultsFlow, ShortLetterheadKeepsTheEvaluation) {
  std::string shortHead = "SAPIENTRON Testschule\r\nZeile 2\r\n";
  services::ScrambleBytes(shortHead, services::Settings{}.scrambleKey, services::Settings{}.mixConstant);
  dir_.Write("FIKAT.CHR", shortHead);
  const std::string keys = ExamKeys("meier") + "snapshot\ntext d\nsnapshot\nSpace\nsnapshot\nEsc\nsnapshot\n";
  auto run = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + keys, "22.12.2026 09:00:00",
                                      {{"SAPIENTRON_PRINTER", dir_.File("druck.prn")}});
  ASSERT_GE(run.screens.size(), 4u) << run.errorOutput;
  const std::string message = " Die Datei 'FIKAT.CHR' IST NICHT VORHANDEN. BITTE ÜBERPRÜFEN !!! ";
  EXPECT_EQ(run.screens[1].Text(24, 8, 65), message);
  EXPECT_EQ(run.screens[1].Attr(24, 8), 207);
  EXPECT_EQ(run.screens[2].text, run.screens[0].text);
  EXPECT_EQ(run.screens[2].attrs, run.screens[0].attrs);
  EXPECT_TRUE(run.screens[3].Contains("MENÜAUSWAHL"));
  EXPECT_FALSE(dir_.Exists("druck.prn"));
  EXPECT_EQ(PlainLog().size(), 1u);
  EXPECT_EQ(services::SplitLines(dir_.Read("MEIER.FEH")).size(), 3u);
  EXPECT_EQ(dir_.Read("FIKAT.CHR"), shortHead);  // left scrambled
}

// Twenty trainers finish an exam each at the same moment in one program
// directory: the log then holds twenty whole lines.
TEST_F(ResultsFlow, TwentyTrainersEvaluatingAtOnce) {
  constexpr int kTrainers = 20;
  const std::string program = testsupport::BinDir() + "/sapi_5a";
  std::vector<pid_t> pids;
  std::vector<std::string> envStrings = {"SAPIENTRON_TIME=22.12.2026 09:00:00", "SAPIENTRON_SCREEN=/dev/null"};
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("SAPIENTRON_", 0) != 0) envStrings.emplace_back(*e);
  for (int i = 1; i <= kTrainers; ++i) {
    const std::string user = "nutzer" + std::to_string(100 + i).substr(1);
    const std::string keyFile = ".keys-" + user;
    dir_.Write(keyFile, testsupport::TitleKey() + ExamKeys(user) + "Esc\n");
    std::vector<std::string> env = envStrings;
    env.push_back("SAPIENTRON_KEYS=" + dir_.File(keyFile));
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.Path().c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);  // the keys ran out in the main menu
  }

  auto log = PlainLog();
  ASSERT_EQ(log.size(), static_cast<std::size_t>(kTrainers));
  std::set<std::string> users;
  for (const auto& line : log) {
    EXPECT_EQ(line.size(), 113u) << line;
    trainer::LogEntry e = trainer::ParseLogLine(line);
    users.insert(e.name);
    EXPECT_EQ(e.date, "22.12.26");
    EXPECT_EQ(e.duration, "00:02:05");
    EXPECT_EQ(e.errors, "3  ");
    EXPECT_EQ(e.points, "6   ");
    EXPECT_EQ(e.gradeNumber, 5);
  }
  EXPECT_EQ(users.size(), static_cast<std::size_t>(kTrainers));
}

// The results screens in a real terminal: keys, texts and colours of the
// evaluation, the result sheet on a file printer, and the list.
TEST_F(ResultsFlow, ResultsInARealTerminal) {
  if (!testsupport::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxSession tmux(dir_.Path(), "SAPIENTRON_PRINTER=druck.prn " + testsupport::BinDir() + "/sapi_5a");
  if (!testsupport::TitleKey().empty()) {
    ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
    tmux.SendKeys({"Space"});
  }
  ASSERT_EQ(testsupport::RegisterInTrainer(tmux, "meier", "pw"), "");
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL"));
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitFor("GESAMTPRÜFUNG"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("5 Fragen"));
  tmux.SendKeys({"Enter"});
  // Three wrong answers, two right ones.
  for (int k = 1; k <= 5; ++k) {
    ASSERT_TRUE(tmux.WaitFor("Frage: " + std::to_string(k) + " - 5")) << k;
    tmux.SendLiteral(k <= 3 ? "1" : "2");
    ASSERT_TRUE(tmux.WaitFor("RICHTIG ? (J/N)")) << k;
    tmux.SendLiteral("j");
  }
  ASSERT_TRUE(tmux.WaitFor("*** SAPIENTRON-AUSWERTUNG ***"));
  auto rows = tmux.Capture();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_NE(rows[15].find(" 3"), std::string::npos);
  EXPECT_NE(rows[15].find("MANGELHAFT"), std::string::npos);
  EXPECT_NE(rows[24].find("P > PROTOKOLL │"), std::string::npos);
  auto cells = tmux.CaptureCells();
  // The grade in attribute 47 (bright white on green), the points possible
  // in 32 (black on green), the frame bar in 1 (blue blocks).
  EXPECT_EQ(cells[15][50].ch, "M");
  EXPECT_EQ(cells[15][50].fg, 15);
  EXPECT_EQ(cells[15][50].bg, 2);
  EXPECT_EQ(cells[19][47].ch, "1");
  EXPECT_EQ(cells[19][47].fg, 0);
  EXPECT_EQ(cells[19][47].bg, 2);
  EXPECT_EQ(cells[0][0].ch, "█");
  EXPECT_EQ(cells[0][0].fg, 4);

  // D: the sheet goes to the file printer and the screen stays.
  tmux.SendLiteral("d");
  for (int i = 0; i < 100 && !dir_.Exists("druck.prn"); ++i) ::usleep(50000);
  ASSERT_TRUE(dir_.Exists("druck.prn"));
  EXPECT_NE(dir_.Read("druck.prn").find("LEISTUNG: MANGELHAFT"), std::string::npos);
  EXPECT_TRUE(tmux.WaitFor("*** SAPIENTRON-AUSWERTUNG ***"));

  // ESC, then AUSWERTUNG / LISTE: the session's line and the end of the list.
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL"));
  tmux.SendKeys({"Right", "Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("Keine weiteren Daten..."));
  rows = tmux.Capture();
  EXPECT_EQ(rows[0], " Name           Datum    Uhr     Thema    Fragen   Dauer   Fehler  Punkte  Note ");
  EXPECT_EQ(rows[2].substr(0, 6), " Meier");
  EXPECT_NE(rows[24].find("│  DURCHSCHNITT: 5.00"), std::string::npos);
  cells = tmux.CaptureCells();
  // The line in the print colours (black on light grey), the end message
  // in attribute 79 (bright white on red).
  EXPECT_EQ(cells[2][1].fg, 0);
  EXPECT_EQ(cells[2][1].bg, 7);
  EXPECT_EQ(cells[24][34].ch, "K");
  EXPECT_EQ(cells[24][34].fg, 15);
  EXPECT_EQ(cells[24][34].bg, 1);
}

}  // namespace
