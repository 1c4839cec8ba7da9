// Writing the results log of 100 000 lines as CSV (`austausch ergebnisse`,
// the whole run: read and unscramble, convert, write the file atomically
// with its sync), against the baseline of reading and unscrambling the
// same log once (trainer::ReadResultsLogText).
// Goal: the CSV takes at most 2 x the baseline.
// The two sides run in turn (A B A B ...), so a machine that gets busier
// or quieter during the run weighs on both alike; each side's best run is
// what its code costs.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>

#include "exchange/austausch.h"
#include "exchange/resultscsv.h"
#include "services/files.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/results/resultslog.h"

namespace {

constexpr int kLines = 100000;
constexpr int kRounds = 15;
constexpr double kGoal = 2.0;
using testsupport::Seconds;

}  // namespace

int main() {
  testsupport::TempDir dir;
  if (::chdir(dir.Path().c_str()) != 0) return 1;
  services::ReloadSettings();
  std::string plain;
  for (int i = 0; i < kLines; ++i) {
    trainer::LogRecord r{"Nutzer" + std::to_string(i % 50), "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07",
                         " " + std::to_string(i % 20) + " ", " " + std::to_string(i % 30), std::to_string(1 + i % 6)};
    plain += trainer::FormatLogLine(r) + "\r\n";
  }
  if (!services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey)) return 1;

  double read = 1e9, csv = 1e9, convert = 1e9, write = 1e9;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    read = std::min(read, Seconds([&] { ok = ok && trainer::ReadResultsLogText()->size() == plain.size(); }));
    csv = std::min(csv, Seconds([&] {
      std::ostringstream report;
      ok = ok && exchange::RunAustausch({"ergebnisse", "ERGEBNIS.CSV", "--ueberschreiben"}, report) == 0;
    }));
  }
  // Where the time of the CSV goes: the conversion in memory, and the
  // atomic write of the file with its sync (not part of the verdict).
  std::string content;
  for (int round = 0; round < kRounds; ++round) {
    convert = std::min(convert, Seconds([&] { content = exchange::ResultsCsv(plain, {}).text; }));
    write = std::min(write, Seconds([&] { ok = ok && services::ReplaceFile("PARTS.CSV", content); }));
  }
  if (!ok || content != dir.Read("ERGEBNIS.CSV")) {
    std::printf("the parts did not give the file of the whole run\n");
    return 1;
  }
  if (!ok) {
    std::printf("a run failed\n");
    return 1;
  }
  const double ratio = csv / read;
  std::printf("baseline: reading and unscrambling MASTER.DAX (%d lines, %zu bytes), best of %d: %.4f s\n", kLines,
              plain.size(), kRounds, read);
  std::printf("CSV of the log (%zu bytes written), best of %d: %.4f s = %.2f x the baseline (goal <= %.1f)\n",
              dir.Read("ERGEBNIS.CSV").size(), kRounds, csv, ratio, kGoal);
  std::printf("  of which: conversion in memory %.4f s = %.2f x, the atomic write with its sync %.4f s = %.2f x\n",
              convert, convert / read, write, write / read);
  std::printf("verdict: %s\n", ratio <= kGoal ? "met" : "NOT met");
  return 0;
}
