#include "trainer/quiz/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bank/numbers.h"

namespace trainer {

namespace {

// splitmix64: a small generator whose every seed gives a well mixed output.
std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

double SeededRandom(double secondsSinceMidnight, std::uint64_t drawCount) {
  std::uint64_t timeBits = 0;
  static_assert(sizeof timeBits == sizeof secondsSinceMidnight);
  std::memcpy(&timeBits, &secondsSinceMidnight, sizeof timeBits);
  const std::uint64_t seed = Mix(timeBits) ^ Mix(drawCount + 0x632BE59BD9B4E019ull);
  // The top 53 bits as a fraction: exactly representable, below 1.
  return static_cast<double>(Mix(seed) >> 11) * (1.0 / 9007199254740992.0);
}

std::vector<double> DrawDistinct(double lowerBound, double upperBound, int size,
                                 const std::function<double()>& timeOfDay, std::uint64_t* tries) {
  // The numbers the formula can give that are not below lowerBound; a
  // list larger than that could never be completed.
  if (upperBound > 0) {
    const double highest = std::ceil(upperBound);
    const double lowest = std::max(1.0, std::ceil(lowerBound));
    const double available = highest >= lowest ? highest - lowest + 1 : 0;
    if (size > available) size = static_cast<int>(available);
  } else {
    size = 0;
  }
  std::vector<double> list;
  list.reserve(static_cast<std::size_t>(std::max(size, 0)));
  std::uint64_t count = 0;
  for (int k = 1; k <= size; ++k) {
    for (;;) {
      const double random = SeededRandom(timeOfDay(), count++);
      const double r = bank::RoundToInteger(std::floor(random * upperBound) + 1);
      if (r < lowerBound) continue;
      if (std::find(list.begin(), list.end(), r) != list.end()) continue;
      list.push_back(r);
      break;
    }
  }
  if (tries) *tries = count;
  return list;
}

}  // namespace trainer
