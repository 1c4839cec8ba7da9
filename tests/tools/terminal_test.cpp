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

}  // namespace
