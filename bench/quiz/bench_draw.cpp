// Prints, for 99 distinct questions out of 100 (the largest drawn session):
//  1. the time of one draw as the session makes it (the generator seeded
//     from the time of day before every single draw), its worst case, and
//     the ratio to a plain partial shuffle of the same run (the baseline);
//     goal: well under a second per draw;
//  2. what the same draw would take if it were seeded from the clock alone
//     in steps of 1/18.2 s: every repeated number waits for the next step.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "trainer/quiz/draw.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSinceMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  const double frac =
      std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

}  // namespace

int main() {
  const int kRounds = 2000, kSize = 99, kRange = 100;

  // 1. The session's draw.
  double total = 0, worst = 0;
  std::uint64_t tries = 0, mostTries = 0;
  std::size_t check = 0;
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = Clock::now();
    std::uint64_t n = 0;
    auto list = trainer::DrawDistinct(1, kRange, kSize, SecondsSinceMidnight, &n);
    const double s = Seconds(t0);
    total += s;
    worst = std::max(worst, s);
    tries += n;
    mostTries = std::max(mostTries, n);
    check += list.size();
  }

  // Baseline: a partial Fisher-Yates shuffle of 1 .. 100, one seed per draw.
  double baseline = 0;
  std::mt19937_64 gen(12345);
  for (int i = 0; i < kRounds; ++i) {
    const auto t0 = Clock::now();
    std::vector<double> all(kRange);
    std::iota(all.begin(), all.end(), 1.0);
    for (int k = 0; k < kSize; ++k) {
      std::uniform_int_distribution<int> pick(k, kRange - 1);
      std::swap(all[static_cast<std::size_t>(k)], all[static_cast<std::size_t>(pick(gen))]);
    }
    all.resize(kSize);
    baseline += Seconds(t0);
    check += all.size();
  }

  std::printf("draw of %d out of %d, %d rounds\n", kSize, kRange, kRounds);
  std::printf("  session draw:   %.3f ms mean, %.3f ms worst, %.0f tries mean, %llu most\n",
              1e3 * total / kRounds, 1e3 * worst, static_cast<double>(tries) / kRounds,
              static_cast<unsigned long long>(mostTries));
  std::printf("  partial shuffle: %.4f ms mean (baseline)\n", 1e3 * baseline / kRounds);
  std::printf("  ratio session draw / baseline: %.1f\n", total / baseline);
  std::printf("  goal well under 1 s per draw: %s (worst %.4f s)\n", worst < 0.1 ? "met" : "NOT met", worst);

  // 2. Seeded from a clock of 1/18.2 s steps alone: each step gives one
  // number; a repeat waits for the next step.
  double ticksTotal = 0;
  const int kClockRounds = 200;
  for (int i = 0; i < kClockRounds; ++i) {
    std::set<int> drawn;
    long ticks = 0;
    const double start = 1000.0 * i;
    while (static_cast<int>(drawn.size()) < kSize) {
      const double step = start + static_cast<double>(ticks++) / 18.2;
      drawn.insert(static_cast<int>(trainer::SeededRandom(step, 0) * kRange) + 1);
    }
    ticksTotal += static_cast<double>(ticks);
  }
  std::printf("  seeded from a 1/18.2 s clock alone: %.1f s per draw (simulated, %d rounds)\n",
              ticksTotal / kClockRounds / 18.2, kClockRounds);
  return check == 0;
}
