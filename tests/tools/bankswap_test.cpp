// The bank swap across a crash: wandler and fueger killed before each of
// their renames, links, removals and syncs (strace injects the kill) and at
// random moments; after each kill the next start of a program finds the
// bank wholly old or wholly new, with FRAGEN.ALT / HELP.ALT the bank before
// it.  The long random run is bench/tools/bench_swapcrash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>

#include "swapcrash.h"
#include "tooltest.h"

namespace {

using swapcrash::Found;
using testsupport::TempDir;

bool StraceCanKill() {
  TempDir dir;
  int status = swapcrash::RunUnder({"strace", "-f", "-o", "/dev/null", "-e", "inject=exit_group:signal=KILL"},
                                   swapcrash::SwapTools()[0], dir);
  return status == 128 + 9;
}

class BankSwapCrash : public testing::TestWithParam<swapcrash::SwapTool> {
 protected:
  void SetUp() override {
    expected_ = swapcrash::CompleteRun(GetParam());
    // The complete run made a new bank and kept the one before it.
    ASSERT_NE(expected_.after.fragen, expected_.before.fragen);
    ASSERT_NE(expected_.after.themen, expected_.before.themen);
    ASSERT_EQ(expected_.after.fragenAlt, expected_.before.fragen);
    ASSERT_EQ(expected_.after.helpAlt, expected_.before.help);
    ASSERT_FALSE(expected_.after.swapRecord);
  }
  // After a kill in dir: the next start, and what it finds.
  Found NextStartFinds(const TempDir& dir) {
    swapcrash::StartNextProgram(dir);
    return swapcrash::Classify(swapcrash::ReadState(dir), expected_);
  }
  swapcrash::Expected expected_;
};

TEST_P(BankSwapCrash, KilledBeforeEachFileOperation) {
  if (!StraceCanKill()) GTEST_SKIP() << "strace cannot stop a program here (no ptrace)";
  const char* families[] = {"rename,renameat,renameat2", "link,linkat", "unlink,unlinkat", "fsync,fdatasync"};
  int kills = 0;
  for (const char* family : families) {
    for (int n = 1; n < 100; ++n) {
      TempDir dir;
      swapcrash::WriteInstallation(dir, GetParam());
      const std::string inject = std::string("inject=") + family + ":signal=KILL:when=" + std::to_string(n);
      const int status = swapcrash::RunUnder({"strace", "-f", "-o", "/dev/null", "-e", inject}, GetParam(), dir);
      if (status != 128 + 9) break;  // the run had no n-th call of the family
      ++kills;
      const Found found = NextStartFinds(dir);
      EXPECT_NE(found, Found::kBroken) << "killed before " << family << " call " << n;
    }
  }
  EXPECT_GT(kills, 5);
}

TEST_P(BankSwapCrash, KilledAtRandomMoments) {
  std::mt19937 rng(std::random_device{}());
  std::uniform_real_distribution<double> moment(0, expected_.seconds);
  for (int i = 0; i < 15; ++i) {
    TempDir dir;
    swapcrash::WriteInstallation(dir, GetParam());
    const double at = moment(rng);
    swapcrash::RunKilledAfter(GetParam(), dir, at);
    const Found found = NextStartFinds(dir);
    EXPECT_NE(found, Found::kBroken) << "killed after " << at << " s";
  }
}

// The swap killed once it is decided, then the start that finishes it killed
// before each of its own file operations: the start after that still
// finds the new bank.
TEST_P(BankSwapCrash, KilledAgainWhileTheNextStartFinishesIt) {
  if (!StraceCanKill()) GTEST_SKIP() << "strace cannot stop a program here (no ptrace)";
  const char* families[] = {"rename,renameat,renameat2", "link,linkat", "unlink,unlinkat"};
  int kills = 0;
  for (const char* family : families) {
    for (int n = 1; n < 100; ++n) {
      TempDir dir;
      swapcrash::WriteInstallation(dir, GetParam());
      // Before the second rename: the record is written, one file is new.
      ASSERT_EQ(swapcrash::RunUnder({"strace", "-f", "-o", "/dev/null", "-e",
                                     "inject=rename,renameat,renameat2:signal=KILL:when=2"},
                                    GetParam(), dir),
                128 + 9);
      ASSERT_TRUE(dir.Exists("WECHSEL.DAX"));
      dir.Write("strace-trainer", "#!/bin/sh\nexec strace -f -o /dev/null -e inject=" + std::string(family) +
                                      ":signal=KILL:when=" + std::to_string(n) + " " + testsupport::BinDir() +
                                      "/sapi_5a\n");
      ::chmod(dir.File("strace-trainer").c_str(), 0755);
      const int status = testsupport::RunScripted(dir.File("strace-trainer"), dir, "").status;
      dir.Remove("strace-trainer");
      if (status != 128 + 9) break;
      ++kills;
      EXPECT_EQ(NextStartFinds(dir), Found::kWhollyNew) << "start killed before " << family << " call " << n;
    }
  }
  EXPECT_GT(kills, 2);
}

INSTANTIATE_TEST_SUITE_P(Tools, BankSwapCrash, testing::ValuesIn(swapcrash::SwapTools()),
                         [](const testing::TestParamInfo<swapcrash::SwapTool>& info) {
                           return std::string(info.param.name);
                         });

// A record that was not written completely, or that names files no swap
// uses, decides nothing: the next start removes it and leaves every file.
TEST(BankSwapRecord, ThatDecidedNothingIsRemovedWithoutATrace) {
  struct Case {
    const char* name;
    std::string record;
  };
  const Case cases[] = {
      {"Empty", ""},
      {"WithoutItsEnd", "FRAGEN.DAX WANDFRAG.NEU FRAGEN.ALT 1\r\nHELP.DAX WANDHELP.NEU HELP.ALT 1\r\n"},
      {"ForeignNewFile", "FRAGEN.DAX MASTER.DAX FRAGEN.ALT 1\r\nENDE\r\n"},
      {"ForeignBankFile", "USERSN.DAX WANDFRAG.NEU - 1\r\nENDE\r\n"},
      {"OutsideTheDirectory", "FRAGEN.DAX ../WANDFRAG.NEU FRAGEN.ALT 1\r\nENDE\r\n"},
      {"Wildcards", "FRAGEN.DAX ????????.??? FRAGEN.ALT 1\r\nENDE\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    swapcrash::WriteInstallation(dir, swapcrash::SwapTools()[0]);
    dir.Write("WANDFRAG.NEU", tooltest::QuestionFile({"neu"}));
    dir.Write("MASTER.DAX", "Ergebnisse");
    dir.Write("WECHSEL.DAX", c.record);
    auto before = tooltest::Snapshot(dir);
    swapcrash::StartNextProgram(dir);
    EXPECT_FALSE(dir.Exists("WECHSEL.DAX"));
    auto after = tooltest::Snapshot(dir);
    std::erase_if(before, [](auto& f) { return f.first == "WECHSEL.DAX"; });
    // The trainer's start adds files of its own; none of these changes.
    for (const auto& [name, content] : before) {
      auto it = std::find_if(after.begin(), after.end(), [&](auto& f) { return f.first == name; });
      ASSERT_NE(it, after.end()) << name;
      EXPECT_TRUE(it->second == content) << name;
    }
  }
}

// A decided swap whose renames were not made is finished by the next start.
TEST(BankSwapRecord, DecidedIsFinishedByTheNextStart) {
  TempDir dir;
  swapcrash::WriteInstallation(dir, swapcrash::SwapTools()[0]);
  const std::string fragen = dir.Read("FRAGEN.DAX"), help = dir.Read("HELP.DAX");
  dir.Write("WANDFRAG.NEU", tooltest::QuestionFile({"neu"}));
  dir.Write("WANDHELP.NEU", tooltest::HelpFile({"neu"}));
  dir.Write("WANDTHEM.NEU", "1   1    NEU\r\n");
  dir.Write("WECHSEL.DAX",
            "FRAGEN.DAX WANDFRAG.NEU FRAGEN.ALT 1\r\nHELP.DAX WANDHELP.NEU HELP.ALT 1\r\nTHEMEN.DAX WANDTHEM.NEU - "
            "1\r\nENDE\r\n");
  swapcrash::StartNextProgram(dir);
  EXPECT_EQ(dir.Read("FRAGEN.DAX"), tooltest::QuestionFile({"neu"}));
  EXPECT_EQ(dir.Read("HELP.DAX"), tooltest::HelpFile({"neu"}));
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "1   1    NEU\r\n");
  EXPECT_TRUE(dir.Read("FRAGEN.ALT") == fragen);
  EXPECT_TRUE(dir.Read("HELP.ALT") == help);
  EXPECT_FALSE(dir.Exists("WECHSEL.DAX") || dir.Exists("WANDFRAG.NEU") || dir.Exists("WANDTHEM.NEU"));
}

}  // namespace

namespace {

// A rename of a decided swap that fails (strace makes the first one fail
// with "permission denied"): wandler says the next start finishes the swap,
// and the next start does.
TEST(BankSwapRename, ThatFailsIsFinishedByTheNextStart) {
  if (!StraceCanKill()) GTEST_SKIP() << "strace cannot stop a program here (no ptrace)";
  const swapcrash::SwapTool& wandler = swapcrash::SwapTools()[0];
  const swapcrash::Expected expected = swapcrash::CompleteRun(wandler);
  TempDir dir;
  swapcrash::WriteInstallation(dir, wandler);
  dir.Write("strace-wandler", "#!/bin/sh\nexec strace -f -o /dev/null -e inject=rename,renameat,renameat2:error=EACCES:when=1 " +
                                  testsupport::BinDir() + "/wandler\n");
  ::chmod(dir.File("strace-wandler").c_str(), 0755);
  auto run = testsupport::RunScripted(dir.File("strace-wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  EXPECT_SCREEN_TEXT(run.screens[0], 12, 10, " ACHTUNG ! DIE NEUE FRAGENBANK IST NOCH NICHT GANZ EINGESETZT. ");
  EXPECT_SCREEN_TEXT(run.screens[0], 13, 10, " DER NÄCHSTE PROGRAMMSTART SETZT SIE FERTIG EIN. ");
  EXPECT_NE(run.errorOutput.find("WANDLER: Zugriff verweigert."), std::string::npos) << run.errorOutput;
  dir.Remove("strace-wandler");
  EXPECT_TRUE(dir.Exists("WECHSEL.DAX"));
  swapcrash::StartNextProgram(dir);
  EXPECT_EQ(swapcrash::Classify(swapcrash::ReadState(dir), expected), Found::kWhollyNew);
}

}  // namespace
