// Prints, against a baseline measured in the same run (reading a results
// log of 100 000 lines into memory and unscrambling it there, the plain way
// of the file services, independent of how the screens read the log):
//  1. AUSWERTUNG / LISTE of a learner with 2 000 of those lines, paged to
//     its end and left with ESC;
//  2. LISTE of the overview user, who sees all 100 000 lines (4 762 pages);
//  3. AUSWERTUNG / STATISTIK of the learner, and of the overview user, who
//     sums all 100 000 lines.
// Each screen and the baseline take turns; medians of 15.
// Goal: every ratio at most 3.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "benchsupport.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/state.h"

namespace {

constexpr int kLines = 100000;
constexpr int kUsers = 50;
// Medians of this many turns: the machine is shared.
constexpr int kRuns = 15;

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
    return bench::Seconds([&] {
      auto bytes = services::ReadWholeFile("MASTER.DAX");
      services::ScrambleBytes(*bytes, key);
      if (bytes->size() != plain.size()) std::printf("  (the log did not read back)\n");
    });
  };
  auto screen = [&](const std::vector<console::ScriptStep>& keys, void (*show)()) {
    return [&keys, show] { return bench::Seconds([&] { RunScreen(keys, show); }); };
  };

  const int learnerLines = kLines / kUsers;
  const auto learnerKeys = PageKeys(learnerLines / 21);
  const auto overviewKeys = PageKeys(kLines / 21);
  const auto escape = console::ParseKeyScript("Esc\n").steps;
  auto as = [&](const char* user) {
    t.currentUser = user;
    if (t.currentUser == "@@SA") t.currentPassword = services::GetSettings().overviewPassword;
  };
  as("Meier");
  const bench::Pair learnerList = bench::Interleaved(kRuns, screen(learnerKeys, trainer::ShowResultsList), read);
  as("@@SA");
  const bench::Pair overviewList = bench::Interleaved(kRuns, screen(overviewKeys, trainer::ShowResultsList), read);
  as("Meier");
  const bench::Pair statistics = bench::Interleaved(kRuns, screen(escape, trainer::ShowStatistics), read);
  as("@@SA");
  const bench::Pair overviewStatistics = bench::Interleaved(kRuns, screen(escape, trainer::ShowStatistics), read);

  std::printf("baseline: reading MASTER.DAX (%d lines, %zu bytes) into memory and unscrambling it, taking turns "
              "with each screen\n",
              kLines, plain.size());
  bool met = true;
  struct Row {
    std::string what;
    bench::Pair t;
  } rows[] = {{"LISTE, learner with " + std::to_string(learnerLines) + " lines", learnerList},
              {"LISTE, overview user with all " + std::to_string(kLines) + " lines", overviewList},
              {"STATISTIK, learner", statistics},
              {"STATISTIK, overview user over all " + std::to_string(kLines) + " lines", overviewStatistics}};
  for (const Row& r : rows) {
    std::printf("%s: %.4f s, the read %.4f s\n", r.what.c_str(), r.t.a, r.t.b);
    met = bench::Verdict(r.what + " / the read", r.t.a / r.t.b, 3, true) && met;
  }
  return met ? 0 : 1;
}
