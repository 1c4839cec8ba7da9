// The long crash run of the bank swap: wandler and fueger, each killed 150
// times at a random moment of a complete run (the whole program in scripted
// mode), then the trainer started.  Prints how often the next start found
// the bank wholly old, wholly new or broken (goal: never broken) and fails
// when it was broken once.  Run: build/bin/bench_swapcrash [kills]
#include <cstdio>
#include <cstdlib>
#include <random>

#include "swapcrash.h"

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 150;
  std::mt19937 rng(std::random_device{}());
  int broken = 0;
  for (const swapcrash::SwapTool& tool : swapcrash::SwapTools()) {
    const swapcrash::Expected expected = swapcrash::CompleteRun(tool);
    std::uniform_real_distribution<double> moment(0, expected.seconds);
    int found[3] = {0, 0, 0}, killed = 0;
    for (int i = 0; i < kills; ++i) {
      testsupport::TempDir dir;
      swapcrash::WriteInstallation(dir, tool);
      if (swapcrash::RunKilledAfter(tool, dir, moment(rng))) ++killed;
      swapcrash::StartNextProgram(dir);
      ++found[static_cast<int>(swapcrash::Classify(swapcrash::ReadState(dir), expected))];
    }
    std::printf("%-8s %d runs (%d killed, a complete run takes %.3f s): wholly old %d, wholly new %d, broken %d\n",
                tool.name, kills, killed, expected.seconds, found[0], found[1], found[2]);
    broken += found[2];
  }
  return broken == 0 ? 0 : 1;
}
