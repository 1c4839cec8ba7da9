// The hand-over to konfig, seen through the export program: every way out
// of a tool goes through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tooltest.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;

TEST(HandOver, StartsKonfigWithoutArgumentsAndWithTheBankClosed) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  auto before = tooltest::Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "Esc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(dir.Read("KONFIG.RAN"), "0\n");
  // No file of the installation is still open in konfig's process.
  std::string fds = dir.Read("KONFIG.FDS");
  for (const char* name : {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX", "asci.scr"})
    EXPECT_EQ(fds.find(name), std::string::npos) << fds;
  // Esc leaves the bank as it was; the screen is cleared before the hand-over.
  EXPECT_EQ(tooltest::Snapshot(dir), before);
  EXPECT_EQ(run.Final().Row(25), std::string(80, ' '));
}

TEST(HandOver, WithoutKonfigTheToolEndsWithItsOwnMessage) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Remove("konfig");
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "Esc\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.errorOutput.find("KONFIG ist im Programmverzeichnis nicht vorhanden"), std::string::npos)
      << run.errorOutput;
}

TEST(HandOver, AKonfigThatIsNotExecutableIsNotStarted) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  ::chmod(dir.File("konfig").c_str(), 0644);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "Esc\n");
  EXPECT_FALSE(tooltest::KonfigRan(dir));
  EXPECT_NE(run.errorOutput.find("nicht startbar"), std::string::npos) << run.errorOutput;
}

TEST(HandOver, KonfigContinuesTheKeyScriptOfTheTool) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Remove("konfig");
  ASSERT_EQ(::symlink((testsupport::BinDir() + "/konfig").c_str(), dir.File("konfig").c_str()), 0);
  // ascii ends with Esc; konfig shows its menu and ends with Esc.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "Esc\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_GE(run.screens.size(), 2u);
  bool menuSeen = false;
  for (auto& s : run.screens) menuSeen = menuSeen || s.Contains("SAPIENTRON - KONFIGURATION");
  EXPECT_TRUE(menuSeen);
}

}  // namespace
