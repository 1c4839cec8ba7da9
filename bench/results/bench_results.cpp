// Prints, against a baseline of the same kind measured in the same run:
//  1. AUSWERTUNG / LISTE of a learner with 2 000 of 100 000 log lines,
//     paged to its end and left with ESC;
//  2. LISTE of the overview user, who sees all 100 000 lines (4 762 pages);
//  3. AUSWERTUNG / STATISTIK of the learner, and of the overview user, who
//     sums all 100 000 lines.
// Each measured side is a whole trainer started in scripted mode: its
// start-up (with the title picture), the login, the screen, ENDE.  The
// baseline is a whole program started the same way that does the least
// every reader of the log must do: read MASTER.DAX and unscramble it
// (bench_read_log).  Beside them, for telling the screen's own time from
// the trainer's start: the same trainer run without the screen (the title
// picture, the login, ENDE) from a key script of as many lines.  The three
// take turns; medians of 15, with min and max.  Goal: every ratio to the
// baseline at most 3.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/login.h"

namespace {

constexpr int kLines = 100000;
constexpr int kUsers = 50;
// Medians of this many turns: the machine is shared.
constexpr int kRuns = 15;
constexpr double kGoal = 3;

// The keys of a whole trainer run: the title picture, the login, the
// AUSWERTUNG entry (1 BILDSCHIRM, 2 LISTE, 3 STATISTIK), the keys of the
// screen, a snapshot where the screen shows what it was asked for, its ESC,
// and ENDE / Ja.  Entry 0: no screen, a snapshot after the login.
std::string TrainerKeys(const std::string& user, const std::string& password, int entry, const std::string& screenKeys) {
  std::string keys = testsupport::TitleKey() + "Enter\ntext " + user + "\nEnter\ntext " + password + "\nEnter\n";
  keys += "Right\nRight\n";
  if (entry > 0) {
    for (int i = 1; i < entry; ++i) keys += "Down\n";
    keys += "Enter\n" + screenKeys + "snapshot\nEsc\n";
  } else {
    keys += "snapshot\n";
  }
  // From AUSWERTUNG to ENDE, its second entry.
  return keys + "Right\nRight\nRight\nDown\nEnter\n";
}

std::string PageKeys(int pages) {
  std::string keys;
  for (int i = 0; i < pages; ++i) keys += "Space\n";
  return keys;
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
    // Appended, not prefixed: g++ 12 warns falsely about a text put in
    // front of a temporary string.
    trainer::LogRecord r{i % kUsers == 0 ? "Meier" : std::string("Nutzer").append(std::to_string(i % kUsers)),
                         "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07",
                         std::string(" ").append(std::to_string(i % 20)).append(" "),
                         std::string(" ").append(std::to_string(i % 30)), std::to_string(1 + i % 6)};
    plain += trainer::FormatLogLine(r) + "\r\n";
  }
  services::WriteScrambled("MASTER.DAX", plain, key);
  services::WriteScrambled(trainer::kUserFile, trainer::UserLineText("Meier", "pw") + "\r\n", key);
  dir.Write("MEIER.FEH", " 5 \r\n 5 \r\n 5 \r\n 15 \r\n 15 \r\n 15 \r\n");

  const int learnerLines = kLines / kUsers;
  const std::string overview = services::GetSettings().overviewPassword;
  struct Screen {
    std::string what;
    std::string keys;
    std::string shows;  // what its snapshot must show
  } screens[] = {
      {"LISTE, learner with " + std::to_string(learnerLines) + " lines",
       TrainerKeys("Meier", "pw", 2, PageKeys(learnerLines / 21)), "Keine weiteren Daten..."},
      {"LISTE, overview user with all " + std::to_string(kLines) + " lines",
       TrainerKeys("@@SA", overview, 2, PageKeys(kLines / 21)), "Keine weiteren Daten..."},
      {"STATISTIK, learner", TrainerKeys("Meier", "pw", 3, ""), std::to_string(learnerLines)},
      {"STATISTIK, overview user over all " + std::to_string(kLines) + " lines", TrainerKeys("@@SA", overview, 3, ""),
       std::to_string(kLines)},
  };
  const std::string time = "SAPIENTRON_TIME=24.03.1995 10:00:00";
  const std::string trainer = testsupport::BinDir() + "/sapi_5a";
  const std::string reader = testsupport::BinDir() + "/bench_read_log";
  auto read = [&] { return bench::RunProcess({reader}, dir.Path(), {time}); };

  std::printf("baseline: bench_read_log, a whole program reading MASTER.DAX (%d lines, %zu bytes) and unscrambling "
              "it, started as the trainer is, taking turns with it\n",
              kLines, plain.size());
  bool met = true;
  int n = 0;
  // Writes the keys, runs them once with the screens kept and checks that
  // the run reached the screen it measures; the path of the keys, or "".
  auto prepare = [&](const Screen& screen) -> std::string {
    const std::string keysFile = dir.File("keys" + std::to_string(++n));
    dir.Write("keys" + std::to_string(n), screen.keys);
    const std::string shots = dir.File("screens" + std::to_string(n));
    const double check =
        bench::RunProcess({trainer}, dir.Path(), {"SAPIENTRON_KEYS=" + keysFile, "SAPIENTRON_SCREEN=" + shots, time});
    std::vector<testsupport::ScreenShot> seen = testsupport::ParseScreenFile(testsupport::ReadPath(shots));
    if (check < 0 || seen.size() < 2 || !seen[seen.size() - 2].Contains(screen.shows)) {
      std::printf("%s: the trainer's run did not end on its screen showing \"%s\"\n", screen.what.c_str(),
                  screen.shows.c_str());
      return {};
    }
    return keysFile;
  };
  auto trainerRun = [&](const std::string& keysFile) {
    return [&, keysFile] { return bench::RunProcess({trainer}, dir.Path(), {"SAPIENTRON_KEYS=" + keysFile, time}); };
  };
  for (const Screen& screen : screens) {
    const std::string keysFile = prepare(screen);
    // The trainer without the screen is given a script of as many lines, the
    // keys behind ENDE never read: a script of thousands of page keys is
    // parsed by the trainer and again by savga, which continues it, and that
    // is no time of the screen's.
    std::string bare = TrainerKeys("Meier", "pw", 0, "");
    const long padding = std::count(screen.keys.begin(), screen.keys.end(), '\n') - std::count(bare.begin(), bare.end(), '\n');
    bare += PageKeys(static_cast<int>(std::max(0L, padding)));
    const std::string bareKeys = prepare({"the trainer without a screen", bare, "BILDSCHIRM"});
    if (keysFile.empty() || bareKeys.empty()) {
      met = false;
      continue;
    }
    const std::vector<bench::Spread> t = bench::Turns(kRuns, {trainerRun(keysFile), read, trainerRun(bareKeys)});
    std::printf("%s: the trainer %s, the read %s; the trainer without the screen (a script as long) %s\n",
                screen.what.c_str(),
                bench::Milliseconds(t[0]).c_str(), bench::Milliseconds(t[1]).c_str(), bench::Milliseconds(t[2]).c_str());
    met = bench::Verdict(screen.what + " / bench_read_log (whole processes)", t[0].median / t[1].median, kGoal, true) &&
          met;
  }
  return met ? 0 : 1;
}
