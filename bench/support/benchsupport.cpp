/*
 * Times whole processes and turns the times into verdicts. A run's wall time goes from RunProcess,
 * through the callables handed to Turns, into a Spread per side, which callers print with
 * Milliseconds and judge with Verdict. Times are in seconds until they are printed, and a negative
 * value stands for failure all the way through.
 */
#include "benchsupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

extern char** environ;

namespace bench {

namespace {

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  // An even count averages the middle two: 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5; 15 values give the
  // one at index 7.
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

double Seconds(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RunProcess(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env,
                  const std::string& outFile) {
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) envText.push_back(*e);
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> envp;
  // These pointers reach into envText, so it must be complete before the first is taken; growing
  // it later could leave them dangling.
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char old[4096];
  // The child inherits the working directory, so the whole process moves to dir for the spawn and
  // back after it. A relative argv[0] or outFile is therefore looked up in dir.
  if (!::getcwd(old, sizeof old) || ::chdir(dir.c_str()) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid;
  const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (::chdir(old) != 0 || rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child ended by a signal counts as failed too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

std::vector<Spread> Turns(int runs, const std::vector<std::function<double()>>& sides) {
  std::vector<std::vector<double>> times(sides.size());
  for (int i = 0; i < runs; ++i)
    for (std::size_t k = 0; k < sides.size(); ++k) {
      const double t = sides[k]();
      // One failure ends the measurement at once; the result still has an entry per side, so
      // callers may index it.
      if (t < 0) return std::vector<Spread>(sides.size(), Spread{-1, -1, -1});
      times[k].push_back(t);
    }
  std::vector<Spread> out;
  for (const auto& t : times) {
    // With runs at 0 there is no minimum or maximum to dereference.
    if (t.empty()) {
      out.push_back({-1, -1, -1});
      continue;
    }
    out.push_back({Median(t), *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end())});
  }
  return out;
}

std::string Milliseconds(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f ms (min %.2f, max %.2f)", s.median * 1000, s.min * 1000, s.max * 1000);
  return text;
}

Pair Interleaved(int runs, const std::function<double()>& sideA, const std::function<double()>& sideB) {
  const std::vector<Spread> t = Turns(runs, {sideA, sideB});
  return {t[0].median, t[1].median};
}

bool Verdict(const std::string& what, double measured, double goal, bool atMost) {
  // Without the sign check a failed measurement of -1 would meet every "at most" goal.
  const bool met = measured >= 0 && (atMost ? measured <= goal : measured >= goal);
  std::printf("goal: %s %s %.2f   measured %.2f   -> %s\n", what.c_str(), atMost ? "<=" : ">=", goal, measured,
              met ? "met" : "NOT met");
  return met;
}

}  // namespace bench
