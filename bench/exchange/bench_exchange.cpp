// Writing the results log of 100 000 lines as CSV (`austausch ergebnisse`,
// the whole run: read and unscramble, convert, write the file atomically
// with its sync), against the baseline of reading and unscrambling the
// same log once (trainer::ReadResultsLogText, as the trainer reads it).
// Goal: the CSV takes at most 2 x the baseline.  The sides take turns
// (A B A B ...) and each gives its median.  Where the CSV's time goes
// (the conversion in memory, the atomic write with its sync) is printed
// beside it.
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "benchsupport.h"
#include "exchange/austausch.h"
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
    trainer::LogRecord r{"Nutzer" + std::to_string(i % 50),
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
  auto csv = [&] {
    std::ostringstream report;
    int status = 0;
    double t = bench::Seconds([&] {
      status = exchange::RunAustausch({"ergebnisse", "ERGEBNIS.CSV", "--ueberschreiben"}, report);
    });
    return status == 0 ? t : -1;
  };
  const bench::Pair whole = bench::Interleaved(kRuns, read, csv);

  std::string content;
  auto convert = [&] { return bench::Seconds([&] { content = exchange::ResultsCsv(plain, {}).text; }); };
  auto write = [&] {
    bool ok = true;
    double t = bench::Seconds([&] { ok = services::ReplaceFile("PARTS.CSV", content); });
    return ok ? t : -1;
  };
  const bench::Pair parts = bench::Interleaved(kRuns, convert, write);
  if (whole.a < 0 || parts.a < 0 || content != dir.Read("ERGEBNIS.CSV")) {
    std::printf("a run failed, or the parts did not give the file of the whole run\n");
    return 1;
  }
  std::printf("baseline: reading and unscrambling MASTER.DAX (%d lines, %zu bytes), median of %d: %.4f s\n", kLines,
              plain.size(), kRuns, whole.a);
  std::printf("CSV of the log (%zu bytes written), median of %d: %.4f s\n", content.size(), kRuns, whole.b);
  std::printf(
      "  of which: conversion in memory %.4f s = %.2f x the baseline, atomic write with its sync %.4f s = %.2f x\n",
      parts.a, parts.a / whole.a, parts.b, parts.b / whole.a);
  bench::Verdict("CSV / read-and-unscramble", whole.b / whole.a, kGoal, true);
  return 0;
}
