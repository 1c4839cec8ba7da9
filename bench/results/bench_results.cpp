// Prints, against a baseline measured in the same run (reading and
// unscrambling a results log of 100 000 lines once, best of 15):
//  1. AUSWERTUNG / LISTE of a learner with 2 000 of those lines, paged to
//     its end and left with ESC;
//  2. LISTE of the overview user, who sees all 100 000 lines (4 762 pages);
//  3. AUSWERTUNG / STATISTIK of the learner, and of the overview user, who
//     sums all 100 000 lines.
// Goal: every ratio at most 3.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "console/runtime.h"
#include "console/scripted.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/state.h"

namespace {

constexpr int kLines = 100000;
constexpr int kUsers = 50;
// Best of this many runs: the machine is shared, and one quiet run is what
// the code costs.
constexpr int kRuns = 15;

double BestOf(int runs, const std::function<void()>& f) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// Runs a results screen with the keys (the script is made before the clock
// starts); the screen ends with its own ESC.
void RunScreen(const std::vector<console::ScriptStep>& steps, const std::function<void()>& screen) {
  console::Install(std::make_unique<console::ScriptedBackend>(steps, 0));
  try {
    screen();
  } catch (const console::ProgramExit&) {
    std::printf("  (the keys ran out)\n");
  }
}

std::vector<console::ScriptStep> PageKeys(int pages) {
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "Space\n";
  keys += "Esc\n";
  return console::ParseKeyScript(keys).steps;
}

}  // namespace

int main() {
  testsupport::TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  if (::chdir(dir.Path().c_str()) != 0) return 1;
  services::ReloadSettings();
  const std::string key = services::GetSettings().scrambleKey;

  std::string plain;
  for (int i = 0; i < kLines; ++i) {
    trainer::LogRecord r{i % kUsers == 0 ? "Meier" : "Nutzer" + std::to_string(i % kUsers),
                         "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07", " " + std::to_string(i % 20) + " ",
                         " " + std::to_string(i % 30), std::to_string(1 + i % 6)};
    plain += trainer::FormatLogLine(r) + "\r\n";
  }
  services::WriteScrambled("MASTER.DAX", plain, key);
  dir.Write("MEIER.FEH", " 5 \r\n 5 \r\n 5 \r\n 15 \r\n 15 \r\n 15 \r\n");

  trainer::ResetTrainer();
  auto& t = trainer::Trainer();
  t.currentUser = "Meier";
  t.loginState = trainer::kLoggedIn;

  auto read = [&] {
    return BestOf(kRuns, [&] {
      if (trainer::ReadResultsLogText()->size() != plain.size()) std::printf("  (the log did not read back)\n");
    });
  };
  double baseline = read();

  const int learnerLines = kLines / kUsers;
  const auto learnerKeys = PageKeys(learnerLines / 21);
  const double learnerList = BestOf(kRuns, [&] { RunScreen(learnerKeys, trainer::ShowResultsList); });

  t.currentUser = "@@SA";
  t.currentPassword = services::GetSettings().overviewPassword;
  const auto overviewKeys = PageKeys(kLines / 21);
  const double overviewList = BestOf(kRuns, [&] { RunScreen(overviewKeys, trainer::ShowResultsList); });

  t.currentUser = "Meier";
  const auto escape = console::ParseKeyScript("Esc\n").steps;
  const double statistics = BestOf(kRuns, [&] { RunScreen(escape, trainer::ShowStatistics); });
  t.currentUser = "@@SA";
  const double overviewStatistics = BestOf(kRuns, [&] { RunScreen(escape, trainer::ShowStatistics); });
  // The baseline once more at the end, so that a warming machine does not
  // flatter the screens.
  baseline = std::min(baseline, read());
  std::printf("reading and unscrambling MASTER.DAX (%d lines, %zu bytes): %.4f s\n", kLines, plain.size(), baseline);
  std::printf("LISTE, learner with %d lines: %.4f s = %.2f x the read (goal <= 3)\n", learnerLines, learnerList,
              learnerList / baseline);
  std::printf("LISTE, overview user with all %d lines: %.4f s = %.2f x the read (goal <= 3)\n", kLines, overviewList,
              overviewList / baseline);
  std::printf("STATISTIK, learner: %.4f s = %.2f x the read (goal <= 3)\n", statistics, statistics / baseline);
  std::printf("STATISTIK, overview user over all %d lines: %.4f s = %.2f x the read (goal <= 3)\n", kLines,
              overviewStatistics, overviewStatistics / baseline);
  return 0;
}
