// The results log at school scale: a MASTER.DAX of 1 000 000 lines.
// Each measurement runs in a fresh process of this program, so that its
// peak memory is its own:
//  1. a session end (one line appended) as a ratio to copying the log once
//     (read, write a new file, sync, rename), the two taking turns;
//     goal: at most 1.2;
//  2. the peak memory of the session end, of LISTE and of STATISTIK (both
//     for the overview user, who reads every line); goal: 16 MiB each;
//  3. 30 learners ending their sessions at the same moment: the time until
//     the last one is done, as a ratio to one copy; goal: at most 30.
// Run: build/bin/bench_log [lines]
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "support.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/state.h"

namespace {

trainer::LogRecord Record(int i) {
  // Appended, not prefixed: g++ 12 warns falsely about a text put in front
  // of a temporary string.
  return trainer::LogRecord{std::string("Nutzer").append(std::to_string(i % 50)), "24.03.95", "10:42", "THEMA 3", " 20",
                            "00:12:07", std::string(" ").append(std::to_string(i % 20)).append(" "),
                            std::string(" ").append(std::to_string(i % 30)), std::to_string(1 + i % 6)};
}

// What a child process does, named on its command line.
int Child(const std::string& what) {
  services::ReloadSettings();
  if (what == "append") return trainer::AppendToResultsLog(Record(7)) ? 0 : 1;
  if (what == "copy") {
    auto content = services::ReadWholeFile("MASTER.DAX");
    return content && services::ReplaceFile("COPY.DAX", *content) ? 0 : 1;
  }
  auto& t = trainer::Trainer();
  t.currentUser = "@@SA";
  t.currentPassword = services::GetSettings().overviewPassword;
  t.loginState = trainer::kLoggedIn;
  // LISTE pages once and leaves; STATISTIK is left at once.
  console::Install(std::make_unique<console::ScriptedBackend>(
      console::ParseKeyScript(what == "liste" ? "Space\nEsc\n" : "Esc\n").steps, 0));
  try {
    if (what == "liste") trainer::ShowResultsList();
    if (what == "statistik") trainer::ShowStatistics();
  } catch (const console::ProgramExit&) {
  }
  return 0;
}

struct ChildRun {
  double seconds = -1;
  double peakMiB = 0;
};

ChildRun RunChild(const std::string& self, const std::string& dir, const std::string& what) {
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl(self.c_str(), self.c_str(), "--child", what.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage ru {};
  ::wait4(pid, &status, 0, &ru);
  ChildRun r;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--child") return Child(argv[2]);
  const int lines = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 1000000;
  char selfPath[4096];
  ssize_t n = ::readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
  if (n <= 0) return 1;
  const std::string self(selfPath, static_cast<std::size_t>(n));

  testsupport::TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  if (::chdir(dir.Path().c_str()) != 0) return 1;
  services::ReloadSettings();
  {
    std::string plain;
    for (int i = 0; i < lines; ++i) plain += trainer::FormatLogLine(Record(i)) + "\r\n";
    services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey);
  }
  std::printf("MASTER.DAX: %d lines, %.1f MB; baseline: copying it once (read, write, sync, rename) in a fresh "
              "process\n",
              lines, static_cast<double>(services::FileSizeByName("MASTER.DAX")) / 1e6);

  bool met = true;
  const int runs = 7;
  double peakAppend = 0;
  const bench::Pair t = bench::Interleaved(
      runs,
      [&] {
        ChildRun r = RunChild(self, dir.Path(), "append");
        peakAppend = std::max(peakAppend, r.peakMiB);
        return r.seconds;
      },
      [&] { return RunChild(self, dir.Path(), "copy").seconds; });
  if (t.a < 0) {
    std::printf("bench_log: a run failed\n");
    return 1;
  }
  std::printf("session end %.3f s, copy %.3f s (medians of %d, taking turns)\n", t.a, t.b, runs);
  met = bench::Verdict("session end / copy of the log", t.a / t.b, 1.2, true) && met;
  met = bench::Verdict("session end, peak memory in MiB", peakAppend, 16, true) && met;
  for (const char* what : {"liste", "statistik"}) {
    ChildRun r = RunChild(self, dir.Path(), what);
    met = bench::Verdict(std::string(what == std::string("liste") ? "LISTE" : "STATISTIK") +
                             " of the overview user, peak memory in MiB",
                         r.peakMiB, 16, true) &&
          met;
  }

  // Thirty learners at once.
  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> pids;
  for (int i = 0; i < 30; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::execl(self.c_str(), self.c_str(), "--child", "append", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pids.push_back(pid);
  }
  bool allOk = true;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    allOk = allOk && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const double together = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto log = services::ReadScrambledLines("MASTER.DAX", services::GetSettings().scrambleKey);
  const bool complete = allOk && log && static_cast<int>(log->size()) == lines + runs + 30;
  std::printf("30 learners at once: the last done after %.3f s; every line there: %s\n", together,
              complete ? "yes" : "NO");
  met = bench::Verdict("30 session ends at once / one copy", together / t.b, 30, true) && met && complete;
  return met ? 0 : 1;
}
