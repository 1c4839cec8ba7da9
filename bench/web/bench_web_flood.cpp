// A learner's keys through sapientron-web while other clients flood it,
// against the same keys with nobody flooding (the baseline), in turns:
// from a key sent until the program's echo of it has come back.  The
// flood: 1 MB messages (each closes its connection), small messages from
// a client that reads nothing, and a connection that never reads.
// Goals: the slowest echo under the flood within 50 ms; the server's peak
// resident memory at most 32 MiB.
// Run: build/bin/bench_web_flood [rounds] (20 keys a side a round)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "benchsupport.h"
#include "serverharness.h"
#include "support.h"

namespace {

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

long PeakKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  testsupport::TempDir inst;
  testsupport::WriteFixtureInstallation(inst);
  webtest::ServerProcess server(inst.Path(), {"--programm", webtest::ServedBinDir() + "/web_testprogram"},
                                {{"SAPIENTRON_WEB_TEST", "echo"}});
  webtest::Client learner;
  if (server.Port() == 0 || !learner.Connect(server.Port(), "http://127.0.0.1:" + std::to_string(server.Port()))) {
    std::fprintf(stderr, "no server: %s\n", server.Log().c_str());
    return 1;
  }
  int key = 0;
  std::vector<double> quiet, flooded;
  auto keys = [&](std::vector<double>& into) {
    for (int i = 0; i < 20; ++i) {
      // Built piece by piece: g++ 12 warns wrongly on "<" + to_string().
      std::string text(1, '<');
      text += std::to_string(++key);
      text += '>';
      const auto start = std::chrono::steady_clock::now();
      if (!learner.Send(text) || !learner.WaitFor(text, 5)) {
        into.push_back(5000);
        continue;
      }
      into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  };
  for (int r = 0; r < rounds; ++r) {
    keys(quiet);
    webtest::Client silent;
    silent.Connect(server.Port(), "http://127.0.0.1:" + std::to_string(server.Port()));
    std::optional<webtest::Flooder> large, small;
    large.emplace(server.Port(), 1 << 20, std::size_t(1) << 40);
    small.emplace(server.Port(), 64, std::size_t(1) << 40);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    keys(flooded);
  }
  std::printf("echo of a key, %zu keys a side in %d rounds, in turns (baseline: no flood)\n", quiet.size(), rounds);
  std::printf("  no flood:    median %.2f ms, 99 %% %.2f ms, slowest %.2f ms\n", Percentile(quiet, 0.5),
              Percentile(quiet, 0.99), Percentile(quiet, 1));
  std::printf("  under flood: median %.2f ms, 99 %% %.2f ms, slowest %.2f ms\n", Percentile(flooded, 0.5),
              Percentile(flooded, 0.99), Percentile(flooded, 1));
  std::printf("  median under flood / without: %.2f\n", Percentile(flooded, 0.5) / Percentile(quiet, 0.5));
  const bool fast = bench::Verdict("slowest echo under flood (ms)", Percentile(flooded, 1), 50, true);
  const bool small = bench::Verdict("server peak resident (MiB)", PeakKb(server.Pid()) / 1024.0, 32, true);
  return fast && small ? 0 : 1;
}
