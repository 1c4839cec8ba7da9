// The program as a user starts it: its exit statuses and its report on
// standard output.
#include <gtest/gtest.h>

#include "exchange_testing.h"
#include "viewer_testing.h"

namespace {

class Program : public testsupport::InProgramDir {};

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
      {{"import", "fehlt.gift"}, 1, "fehlt.gift ist nicht lesbar: File not found"},
      {{"ergebnisse", "x.csv"}, 1, "MASTER.DAX fehlt."},
      {{"gift", "fragen.gift"}, 0, "FRAGEN.GIFT geschrieben."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{testsupport::BinDir() + "/austausch"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(viewertest::RunTool(argv, dir_.File("report.txt")), c.status) << c.report;
    EXPECT_NE(dir_.Read("report.txt").find(c.report), std::string::npos) << dir_.Read("report.txt");
  }
  EXPECT_TRUE(dir_.Exists("FRAGEN.GIFT"));
}

}  // namespace
