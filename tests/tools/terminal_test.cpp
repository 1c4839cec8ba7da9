// The hand-over in a real terminal: konfig starts the export in its place,
// the export hands back to konfig, and every program gives the terminal to
// the next one and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include "swapcrash.h"
#include "tmux.h"
#include "tooltest.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

TEST(ToolsTerminal, KonfigAndTheExportHandOverToEachOther) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Remove("konfig");
  ASSERT_EQ(::symlink((testsupport::BinDir() + "/konfig").c_str(), dir.File("konfig").c_str()), 0);
  TmuxSession tmux(dir.Path(), "./konfig");
  ASSERT_TRUE(tmux.WaitFor("SAPIENTRON - KONFIGURATION"));
  tmux.SendKeys({"Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor("F1-ASCII-DATEIEN")) << "the export did not take over";
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(tmux.WaitFor("FERTIG ! BELIEBIGE TASTE"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("F1-ASCII-DATEIEN"));
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("SAPIENTRON - KONFIGURATION")) << "konfig did not come back";
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(dir.Exists("THEMA1.ASC"));
  EXPECT_TRUE(dir.Exists("THEMA2.ASC"));
  for (const auto& row : tmux.Capture()) EXPECT_EQ(row.find("KONFIGURATION"), std::string::npos);
}

// The parameter error stops the import without a key and gives the
// terminal back at once; the file and the line to repair must still be
// readable there, and the bank is as it was.
TEST(ToolsTerminal, TheParameterErrorStaysReadableAfterTheImportStops) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  const std::string bank = dir.Read("FRAGEN.DAX");
  // One record whose fourth parameter line is missing: "*#" on line 25.
  std::vector<std::string> lines = tooltest::CrLfLines(tooltest::ExchangeFile({"a"}));
  lines.erase(lines.begin() + 23);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  dir.Write("THEMA1.ASC", text);
  // The pane stays a moment after the program, as a shell prompt would,
  // so that what the program left on the terminal can be read.
  TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/wandler; s=$?; sleep 2; (exit $s)");
  ASSERT_TRUE(tmux.WaitFor("LINKEN = [RETURN]"));
  tmux.SendKeys({"Enter"});
  EXPECT_TRUE(tmux.WaitFor("ACHTUNG! ANZAHL DER SATZPARAMETER STIMMT NICHT. DATEI: THEMA1.ASC   ZEILE: 24"))
      << testing::PrintToString(tmux.Capture());
  EXPECT_EQ(tmux.WaitForExit(), 1);
  EXPECT_TRUE(dir.Read("FRAGEN.DAX") == bank);
}

}  // namespace

namespace {

// A bank swap that wandler left half done (killed between its renames:
// FRAGEN.DAX is the new bank, HELP.DAX still the old one) while a trainer
// waits at its main menu: the exam that trainer then starts asks the
// questions of one whole bank, the new one, with its own explanations.
TEST(ToolsTerminal, ARunningTrainerFinishesAnInterruptedSwapBeforeAnExam) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  const swapcrash::SwapTool& wandler = swapcrash::SwapTools()[0];
  TempDir dir;
  swapcrash::WriteInstallation(dir, wandler);
  dir.Write("ANZFRAGN.DAX", "2 Fragen\r\n");  // the new bank has two
  const std::string newQuestions = swapcrash::CompleteRun(wandler).after.fragen;
  TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a");
  if (!testsupport::TitleKey().empty()) {
    ASSERT_TRUE(tmux.WaitFor("Taste"));
    tmux.SendKeys({"Space"});
  }
  ASSERT_EQ(testsupport::RegisterInTrainer(tmux, "anna", "pw"), "");
  ASSERT_TRUE(tmux.WaitForGone("EINGETRAGEN"));

  const int status = swapcrash::RunUnder(
      {"strace", "-f", "-o", "/dev/null", "-e", "inject=rename,renameat,renameat2:signal=KILL:when=2"}, wandler, dir);
  if (status != 128 + 9) GTEST_SKIP() << "strace cannot stop a program here (no ptrace)";
  ASSERT_TRUE(dir.Exists("WECHSEL.DAX"));
  ASSERT_TRUE(dir.Read("FRAGEN.DAX") == newQuestions) << "the kill came elsewhere than between the renames";
  ASSERT_NE(dir.Read("HELP.DAX"), tooltest::HelpFile({"c1", "c2"}));

  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitFor("GESAMTPRÜFUNG"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("2 Fragen"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor(" Bitte Ihre Eingabe: ")) << testing::PrintToString(tmux.Capture());
  std::string question;
  for (const auto& row : tmux.Capture())
    if (auto at = row.find("Frage c"); at != std::string::npos) question = row.substr(at + 6, 2);
  ASSERT_FALSE(question.empty()) << "a question of the new bank\n" << testing::PrintToString(tmux.Capture());
  tmux.SendKeys({"F1"});
  EXPECT_TRUE(tmux.WaitFor("Hilfe " + question)) << testing::PrintToString(tmux.Capture());
  EXPECT_FALSE(dir.Exists("WECHSEL.DAX"));
  EXPECT_TRUE(dir.Read("HELP.DAX") == tooltest::HelpFile({"c1", "c2"}));
}

}  // namespace
