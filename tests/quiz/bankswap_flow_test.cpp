// A session while a teacher puts a new bank in place: sapi_5a in scripted
// mode, and while the learner looks at a picture (the viewer's place is
// taken by a script next to a copy of the trainer) fueger links a new bank
// of three questions.  The session goes on with the questions and
// explanations of the bank it started with and logs its result; the next
// exam is drawn from the new bank.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "services/cp437.h"
#include "support.h"

namespace {

using testsupport::RunResult;
using testsupport::ScreenShot;
using testsupport::TempDir;
namespace fs = std::filesystem;

// The installation with the trainer copied into bin/ and, as its viewer, a
// script that links NEU.EXT with fueger when the picture "motor" is chosen.
void WriteInstallation(const TempDir& dir) {
  testsupport::WriteFixtureInstallation(dir);
  testsupport::WriteSessionFixture(dir);
  std::string ext, hlp;
  for (int k = 1; k <= 3; ++k) {
    testsupport::FixtureQuestion q;
    q.lines = {"Neue Frage " + std::to_string(k)};
    q.help = {"Neue Erklärung "_cp + std::to_string(k)};
    ext += testsupport::QuestionRecordBytes(q);
    hlp += testsupport::HelpRecordBytes(q);
  }
  dir.Write("NEU.EXT", ext);
  dir.Write("NEU.HLP", hlp);
  dir.Write("fueger.keys", "F1\ntext x\nEsc\n");
  dir.Write("konfig", "#!/bin/sh\nexit 0\n");
  fs::create_directory(dir.File("bin"));
  fs::copy_file(testsupport::BinDir() + "/sapi_5a", dir.File("bin/sapi_5a"));
  dir.Write("bin/savga", "#!/bin/sh\n[ \"$1\" = motor ] || exit 0\n"
                         "exec env -u SAPIENTRON_SCRIPT_STATE -u SAPIENTRON_SCREEN SAPIENTRON_KEYS=fueger.keys " +
                             testsupport::BinDir() + "/fueger >/dev/null 2>&1\n");
  for (const char* f : {"konfig", "bin/savga"}) ::chmod(dir.File(f).c_str(), 0755);
}

// Registers anna and chooses PRÜFUNG entry (1 STICHWORTE, 3 KLAUSUR).
std::string Login(int entry) {
  std::string keys = "Enter\ntext anna\nEnter\ntext pw\nEnter\ntext J\nRight\n";
  for (int i = 0; i < entry; ++i) keys += "Down\n";
  return keys + "Enter\n";
}
const char* kPictureMotor = "F3\nDown\nEnter\n";

// The question number of "Frage n: ..." on row 3; 0 for anything else.
int QuestionOn(const ScreenShot& s) {
  const std::string text = s.Text(3, 2, 12);
  return text.rfind("Frage ", 0) == 0 ? std::stoi(text.substr(6)) : 0;
}

class SessionDuringASwap : public testing::Test {
 protected:
  void SetUp() override { WriteInstallation(dir_); }
  RunResult Run(const std::string& keys) { return testsupport::RunScripted(dir_.File("bin/sapi_5a"), dir_, keys); }
  void ExpectNewBankInPlace() {
    const std::string fragen = dir_.Read("FRAGEN.DAX");
    ASSERT_EQ(fragen.size(), 3u * 1439u);
    EXPECT_EQ(fragen.substr(0, 12), "Neue Frage 1");
    EXPECT_EQ(dir_.Read("THEMEN.DAX").substr(0, 12), "3   1    NEU");
  }
  TempDir dir_;
};

TEST_F(SessionDuringASwap, PreparedExamAsksTheOldQuestionsAndLogsItsResult) {
  // KLAUSUR.NUR asks 17, 3 and 8; the new bank has three questions only.
  std::string keys = Login(3) + kPictureMotor;
  for (int i = 0; i < 3; ++i) keys += "snapshot\ntext 1\ntext J\n";
  RunResult r = Run(keys + "snapshot\n");
  ExpectNewBankInPlace();
  ASSERT_GE(r.screens.size(), 4u) << r.errorOutput;
  EXPECT_EQ(QuestionOn(r.screens[0]), 17);
  EXPECT_EQ(QuestionOn(r.screens[1]), 3);
  EXPECT_EQ(QuestionOn(r.screens[2]), 8);
  EXPECT_TRUE(r.screens[3].Contains("*** SAPIENTRON-AUSWERTUNG ***")) << r.screens[3].Row(12);
  // The wrong answers (17 and 8 have other solutions than 1) and one line
  // of the results log.
  EXPECT_EQ(dir_.Read("ANNA.FEH"), " 17 \r\n 8 \r\n");
  EXPECT_GT(dir_.Read("MASTER.DAX").size(), 0u);
}

TEST_F(SessionDuringASwap, ExplanationsComeFromTheOldBank) {
  // "Widerstand" asks 17, then 4, with feedback after each answer.
  RunResult r = Run(Login(1) + "Down\nEnter\n" + kPictureMotor +
                    "F1\nsnapshot\nSpace\ntext 1\ntext J\nSpace\nsnapshot\nF1\nsnapshot\nSpace\n");
  ExpectNewBankInPlace();
  ASSERT_EQ(r.screens.size(), 4u) << r.errorOutput;
  EXPECT_TRUE(r.screens[0].Contains("Erklärung zu Frage 17")) << r.screens[0].Row(5);
  EXPECT_EQ(QuestionOn(r.screens[1]), 4);
  EXPECT_TRUE(r.screens[2].Contains("Erklärung zu Frage 4")) << r.screens[2].Row(5);
}

// The next exam after the swap is drawn from the new bank: a GESAMTPRÜFUNG
// of 5 questions is more than its three hold, which the trainer says before
// the first question (instead of asking a question the bank lacks).
TEST_F(SessionDuringASwap, TheNextExamCountsTheQuestionsOfTheNewBank) {
  std::string keys = Login(3) + kPictureMotor;
  for (int i = 0; i < 3; ++i) keys += "text 1\ntext J\n";
  // ESC leaves the evaluation for the PRÜFUNG menu at KLAUSUR; three up is
  // GESAMTPRÜFUNG.
  RunResult r = Run(keys + "Esc\nUp\nUp\nUp\nEnter\nsnapshot\nEnter\nsnapshot\n");
  ExpectNewBankInPlace();
  ASSERT_EQ(r.screens.size(), 3u) << r.errorOutput;
  EXPECT_TRUE(r.screens[0].Contains("5 Fragen"));
  EXPECT_TRUE(r.screens[1].Contains("Es können nicht mehr Fragen gestellt werden als vorhanden sind !!!"))
      << r.screens[1].Row(12) << "\n" << r.screens[1].Row(3);
}

}  // namespace
