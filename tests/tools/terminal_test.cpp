// The hand-over in a real terminal: konfig starts the export in its place,
// the export hands back to konfig, and every program gives the terminal to
// the next one and back.
#include <gtest/gtest.h>
#include <unistd.h>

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
