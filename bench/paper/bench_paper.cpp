// The exam paper and its key for an exam of 200 questions, 20 of them with
// a picture of 640 x 480 in 16 colours (klausur --pdf DATEI --loesungen
// DATEI, the whole program from its start), against the baseline of the
// same kind: pdftocairo (poppler-utils) reading that paper and writing it
// anew through cairo, the same pages, faces and pictures.  Goals: the
// paper is written in at most 2 s and at most 64 MiB of peak memory
// (resident set of the process).  The sides take turns (A B A B ...) and
// each gives its median; the ratio to the baseline is printed beside.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "support.h"
#include "viewer_testing.h"

extern char** environ;

namespace {

constexpr int kQuestions = 200, kPictures = 20;
constexpr double kSecondsGoal = 2.0, kMemoryGoalMiB = 64;

struct Measured {
  double seconds = -1;
  double peakMiB = 0;
};

// A whole process in dir, its output thrown away: wall time and the peak
// of its resident set.
Measured Run(const std::vector<std::string>& argv, const std::string& dir) {
  std::vector<std::string> full{"/usr/bin/env", "-C", dir};
  full.insert(full.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (auto& a : full) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Measured m;
  if (rc != 0) return m;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return m;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

// The bank: choice questions, text and number answers, every tenth with a
// picture of its own.
void WriteInstallation(const testsupport::TempDir& dir) {
  testsupport::WriteFixtureInstallation(dir);
  std::string fragen, grafik, exam;
  for (int n = 1; n <= kQuestions; ++n) {
    testsupport::FixtureQuestion q;
    const bool pictured = n % (kQuestions / kPictures) == 0;
    const std::string name = "BILD" + std::to_string(n / (kQuestions / kPictures));
    q.lines = {"Frage " + std::to_string(n) + ": Wie gross ist der Strom in der Schaltung, wenn die Spannung",
               "12 V und der Widerstand 100 Ohm betraegt?" + std::string(pictured ? " (Bild " + name + ")" : "")};
    q.questionLines = 2;
    if (n % 3 == 0) {
      q.lines.push_back("");
      q.lines.push_back("Eingabe ohne Einheit, Dezimalstellen mit Komma");
      q.answerLength = 6;
      q.solution = "0,12";
    } else {
      q.lines.push_back("");
      for (int c = 1; c <= 4; ++c) q.lines.push_back("   " + std::to_string(c) + ")  " + std::to_string(c * 3) + ",0 A");
      q.highestChoice = 4;
      q.solution = "2";
    }
    q.points = std::to_string(1 + n % 3);
    fragen += testsupport::QuestionRecordBytes(q);
    if (pictured) {
      grafik += name + "\r\n";
      dir.Write(name + ".PCX", viewer::EncodePcx(viewertest::PatternPicture(640, 480, 16, static_cast<unsigned>(n))));
    }
    exam += " " + std::to_string(n) + " \r\n";
  }
  dir.Write("FRAGEN.DAX", fragen);
  dir.Write("GRAFIK.DAX", grafik);
  dir.Write("KLAUSUR.NUR", exam);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  testsupport::TempDir dir;
  WriteInstallation(dir);
  const std::vector<std::string> paper{testsupport::BinDir() + "/klausur", "--pdf", "K.PDF", "--loesungen", "L.PDF"};
  const std::vector<std::string> baseline{"/usr/bin/pdftocairo", "-pdf", "K.PDF", "KOPIE.PDF"};
  if (Run(paper, dir.Path()).seconds < 0) {
    std::fprintf(stderr, "klausur --pdf failed\n");
    return 1;
  }
  std::vector<double> paperSeconds, paperMiB, baseSeconds, baseMiB;
  for (int i = 0; i < runs; ++i) {
    const Measured a = Run(paper, dir.Path()), b = Run(baseline, dir.Path());
    if (a.seconds < 0 || b.seconds < 0) {
      std::fprintf(stderr, "a run failed\n");
      return 1;
    }
    paperSeconds.push_back(a.seconds);
    paperMiB.push_back(a.peakMiB);
    baseSeconds.push_back(b.seconds);
    baseMiB.push_back(b.peakMiB);
  }
  const double a = Median(paperSeconds), b = Median(baseSeconds);
  std::printf("exam paper and key, %d questions, %d pictures of 640 x 480, %d runs each, taking turns\n", kQuestions,
              kPictures, runs);
  std::printf("  klausur --pdf:  median %.3f s (min %.3f, max %.3f), peak %.1f MiB\n", a,
              *std::min_element(paperSeconds.begin(), paperSeconds.end()),
              *std::max_element(paperSeconds.begin(), paperSeconds.end()), Median(paperMiB));
  std::printf("  baseline pdftocairo -pdf of the same paper:  median %.3f s (min %.3f, max %.3f), peak %.1f MiB\n", b,
              *std::min_element(baseSeconds.begin(), baseSeconds.end()),
              *std::max_element(baseSeconds.begin(), baseSeconds.end()), Median(baseMiB));
  std::printf("  ratio to the baseline: time %.2f, memory %.2f\n", a / b, Median(paperMiB) / Median(baseMiB));
  const bool time = bench::Verdict("paper and key written, seconds", a, kSecondsGoal, true);
  const bool memory = bench::Verdict("peak memory of the run, MiB", Median(paperMiB), kMemoryGoalMiB, true);
  return time && memory ? 0 : 1;
}
