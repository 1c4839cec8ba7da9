// The program as a user starts it: its exit statuses and its report on
// standard output.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_testing.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "viewer_testing.h"

namespace {

// Adds nothing to the base class; it gives the tests below a suite name of their own.
class Program : public testsupport::InProgramDir {};

// The cases run in order in one directory that holds the demo bank but no MASTER.DAX, which is why
// "ergebnisse" ends with 1. Status 2 stands for a call that is wrong in itself, 1 for a
// well-formed call that could not be carried out.
TEST_F(Program, ExitStatusAndReportOfEachOutcome) {
  exchangetest::CopyDemoBank(dir_);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* report;
  } cases[] = {
      {{}, 2, "Aufruf"},
      {{"gift"}, 2, "Aufruf"},
      {{"liste", "x"}, 2, "Unbekannte Art: liste"},
      {{"import", "x.gift", "--ueberschreiben"}, 2, "passen nicht zu \"import\""},
      {{"import", "fehlt.gift"}, 1, "fehlt.gift ist nicht lesbar: Datei nicht gefunden"},
      {{"ergebnisse", "x.csv"}, 1, "MASTER.DAX fehlt."},
      {{"gift", "fragen.gift"}, 0, "FRAGEN.GIFT geschrieben."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{testsupport::BinDir() + "/austausch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(viewertest::RunTool(argv, dir_.File("report.txt")), c.status) << c.report;
    EXPECT_NE(dir_.Read("report.txt").find(c.report), std::string::npos) << dir_.Read("report.txt");
  }
  // Written by the last case. The argument was "fragen.gift", so this also checks that the name
  // reaches the disk in capitals.
  EXPECT_TRUE(dir_.Exists("FRAGEN.GIFT"));
}

// A link planted where the export file is to be: neither the link nor
// the file it points to is written, even when replacing is asked for.
TEST_F(Program, AnExportNeverWritesThroughALink) {
  exchangetest::CopyDemoBank(dir_);
  services::ReloadSettings();
  // CopyDemoBank brings no log. Without this one "ergebnisse" would end with 1 because MASTER.DAX
  // is missing, and the link would never be put to the test.
  ASSERT_TRUE(services::WriteScrambled("MASTER.DAX", "Meier\r\n", services::GetSettings().scrambleKey));
  // The target lies in a directory of its own, so a write that followed the link would show up
  // there as a changed text.
  testsupport::TempDir outside;
  for (const char* mode : {"gift", "moodle", "ergebnisse"}) {
    const std::string name = std::string("LINK.") + mode;
    outside.Write(name, "fremd\r\n");
    std::filesystem::create_symlink(outside.File(name), dir_.File(name));
    for (bool overwrite : {false, true}) {
      std::vector<std::string> argv{testsupport::BinDir() + "/austausch", mode, name};
      if (overwrite) argv.push_back("--ueberschreiben");
      EXPECT_EQ(viewertest::RunTool(argv, dir_.File("report.txt")), 1) << mode;
      EXPECT_EQ(outside.Read(name), "fremd\r\n") << mode;
      EXPECT_TRUE(std::filesystem::is_symlink(dir_.File(name))) << mode;
    }
    EXPECT_NE(dir_.Read("report.txt").find("ist ein symbolischer Link und wurde nicht beschrieben"), std::string::npos)
        << dir_.Read("report.txt");
  }
}

}  // namespace
