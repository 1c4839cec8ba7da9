// Writing the results log of 100 000 lines as CSV (`austausch ergebnisse`
// as a whole program: start, read and unscramble, convert, write the file
// through a temporary file and a rename), against the baseline of a whole
// program started the same way that only reads and unscrambles the same
// log (bench_read_log).  Goal: the CSV takes at most 2 x the baseline.  Two
// cases: a new file, and replacing the file of the run before (the file
// system then also removes the old file).  The sides take turns
// (A B A B ...) and each gives its median, min and max.  Beside it, inside
// this process: the read of the log, the conversion of the whole log in
// memory by one thread, the write of the file, and what a sync of the file
// would add (an export is not synced: it can be made again from the log at
// any time).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "benchsupport.h"
#include "exchange/csvexport.h"
#include "exchange/exportfile.h"
#include "exchange/resultscsv.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/results/resultslog.h"

namespace {

constexpr int kLines = 100000;
constexpr int kRuns = 15;
constexpr double kGoal = 2.0;

}  // namespace

int main() {
  testsupport::TempDir dir;
  if (::chdir(dir.Path().c_str()) != 0) return 1;
  services::ReloadSettings();
  std::string plain;
  for (int i = 0; i < kLines; ++i) {
    // One learner in ten has a name with an umlaut, which the CSV writes
    // in UTF-8.
    trainer::LogRecord r{(i % 10 == 3 ? "M\x81ller" : "Nutzer") + std::to_string(i % 50),
                         "24.03.95",
                         "10:42",
                         "THEMA 3",
                         " 20",
                         "00:12:07",
                         " " + std::to_string(i % 20) + " ",
                         " " + std::to_string(i % 30),
                         std::to_string(1 + i % 6)};
    plain += trainer::FormatLogLine(r) + "\r\n";
  }
  if (!services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey)) return 1;

  auto read = [&] {
    bool ok = true;
    double t = bench::Seconds([&] { ok = trainer::ReadResultsLogText()->size() == plain.size(); });
    return ok ? t : -1;
  };
  const std::string austausch = testsupport::BinDir() + "/austausch";
  const std::string reader = testsupport::BinDir() + "/bench_read_log";
  auto readProcess = [&] { return bench::RunProcess({reader}, dir.Path()); };
  auto csv = [&](bool replacing) {
    if (!replacing) ::unlink("ERGEBNIS.CSV");
    return bench::RunProcess({austausch, "ergebnisse", "ERGEBNIS.CSV", "--ueberschreiben"}, dir.Path());
  };
  const std::vector<bench::Spread> fresh = bench::Turns(kRuns, {readProcess, [&] { return csv(false); }});
  const std::vector<bench::Spread> replacing = bench::Turns(kRuns, {readProcess, [&] { return csv(true); }});

  std::string content;
  auto convert = [&] { return bench::Seconds([&] { content = exchange::ResultsCsv(plain, {}).text; }); };
  auto write = [&] {
    bool ok = true;
    double t = bench::Seconds(
        [&] { ok = exchange::WriteExportFile("PARTS.CSV", content, exchange::kCsvHeader, true) == exchange::WriteOutcome::kWritten; });
    return ok ? t : -1;
  };
  const bench::Pair parts = bench::Interleaved(kRuns, convert, write);
  // The sync alone: the same bytes written anew, then synced.
  auto sync = [&] {
    const int fd = ::open("SYNCED.CSV", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const bool ok = fd >= 0 && services::WriteAll(fd, content);
    const double t = bench::Seconds([&] { ::fsync(fd); });
    if (fd >= 0) ::close(fd);
    return ok ? t : -1;
  };
  const bench::Pair synced = bench::Interleaved(kRuns, sync, read);
  if (fresh[1].median < 0 || replacing[1].median < 0 || parts.a < 0 || synced.a < 0 ||
      content != dir.Read("ERGEBNIS.CSV")) {
    std::printf("a run failed, or the parts did not give the file of the whole run\n");
    return 1;
  }
  const double base = (fresh[0].median + replacing[0].median) / 2;
  std::printf("baseline: bench_read_log, a whole program reading and unscrambling MASTER.DAX (%d lines, %zu bytes), "
              "started as austausch is: %s\n",
              kLines, plain.size(), bench::Milliseconds(fresh[0]).c_str());
  std::printf("the export converts with up to %u threads (this machine has %u)\n", exchange::kCsvMaxThreads,
              std::thread::hardware_concurrency());
  std::printf("austausch ergebnisse, CSV of the log (%zu bytes) as a new file: %s\n", content.size(),
              bench::Milliseconds(fresh[1]).c_str());
  std::printf("austausch ergebnisse, replacing the CSV of the run before: %s\n", bench::Milliseconds(replacing[1]).c_str());
  std::printf(
      "  the parts, in this process: the read of the log %.2f ms, the conversion of the whole log in memory (one "
      "thread) %.2f ms, write and rename %.2f ms (%.2f, %.2f and %.2f x the baseline)\n",
      synced.b * 1000, parts.a * 1000, parts.b * 1000, synced.b / base, parts.a / base, parts.b / base);
  std::printf("  not part of the export: a sync of the file would add %.2f ms = %.2f x the baseline\n", synced.a * 1000,
              synced.a / base);
  bench::Verdict("austausch, CSV as a new file / bench_read_log (whole processes)", fresh[1].median / fresh[0].median,
                 kGoal, true);
  bench::Verdict("austausch, CSV replacing the last one / bench_read_log (whole processes)",
                 replacing[1].median / replacing[0].median, kGoal, true);
  return 0;
}
