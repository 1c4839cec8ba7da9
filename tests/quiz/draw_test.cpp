// The random draw: distinct numbers of the range, uniform, reseeded from
// the time of day before every draw yet always finishing.
#include "trainer/quiz/draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

using trainer::DrawDistinct;

TEST(Draw, EveryNumberOfTheRangeComesUpAndNoneTwiceInAList) {
  // 2000 draws of 5 out of the topic 11 .. 20, each at another time of day.
  std::map<int, int> seen;
  const int draws = 2000;
  for (int d = 0; d < draws; ++d) {
    const double time = 30000.0 + d * 0.055;
    const auto list = DrawDistinct(11, 20, 5, [&] { return time; });
    ASSERT_EQ(list.size(), 5u);
    std::set<double> distinct(list.begin(), list.end());
    ASSERT_EQ(distinct.size(), 5u) << d;
    for (double r : list) {
      ASSERT_GE(r, 11);
      ASSERT_LE(r, 20);
      ASSERT_EQ(r, static_cast<int>(r));
      ++seen[static_cast<int>(r)];
    }
  }
  ASSERT_EQ(seen.size(), 10u);
  // Uniform: each number in half the lists, give or take 10 %.
  for (auto [number, count] : seen) {
    EXPECT_GT(count, draws / 2 * 9 / 10) << number;
    EXPECT_LT(count, draws / 2 * 11 / 10) << number;
  }
}

TEST(Draw, FirstPlaceIsUniformToo) {
  // The number drawn first, over 20000 draws from 1 .. 20: a chi-square of
  // 19 degrees of freedom stays below 43.8 (p = 0.001) for a uniform draw.
  std::vector<int> first(21, 0);
  const int draws = 20000;
  for (int d = 0; d < draws; ++d) {
    const double time = 3600.0 + d * 0.001;
    ++first[static_cast<std::size_t>(DrawDistinct(1, 20, 1, [&] { return time; })[0])];
  }
  double chi = 0;
  const double expected = draws / 20.0;
  for (int n = 1; n <= 20; ++n) chi += (first[n] - expected) * (first[n] - expected) / expected;
  EXPECT_LT(chi, 43.8);
}

TEST(Draw, SizeEqualToTheRangeGivesEveryNumberOnce) {
  const auto list = DrawDistinct(1, 30, 30, [] { return 100.0; });
  std::vector<double> sorted = list;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 1; k <= 30; ++k) EXPECT_EQ(sorted[static_cast<std::size_t>(k - 1)], k);
}

TEST(Draw, AClockThatStandsStillStillFinishes) {
  // Reseeding before every draw with the same time: the draw count keeps
  // the numbers coming.  99 of 100 in a few hundred tries.
  std::uint64_t tries = 0;
  int calls = 0;
  const auto list = DrawDistinct(1, 100, 99, [&] { ++calls; return 43200.0; }, &tries);
  EXPECT_EQ(std::set<double>(list.begin(), list.end()).size(), 99u);
  EXPECT_EQ(static_cast<std::uint64_t>(calls), tries);  // seeded before every single draw
  EXPECT_LT(tries, 2000u);
  // The same time gives the same list: a scripted run is repeatable.
  EXPECT_EQ(DrawDistinct(1, 100, 99, [] { return 43200.0; }), list);
  EXPECT_NE(DrawDistinct(1, 100, 99, [] { return 43200.5; }), list);
}

TEST(Draw, RangeTooSmallForTheSizeCannotHang) {
  EXPECT_EQ(DrawDistinct(5, 7, 10, [] { return 1.0; }).size(), 3u);
  EXPECT_TRUE(DrawDistinct(21, 20, 3, [] { return 1.0; }).empty());
  EXPECT_TRUE(DrawDistinct(1, 0, 3, [] { return 1.0; }).empty());
}

TEST(Draw, SeededRandomIsInTheUnitInterval) {
  double sum = 0;
  for (std::uint64_t k = 0; k < 100000; ++k) {
    const double r = trainer::SeededRandom(12.25 * static_cast<double>(k % 7), k);
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    sum += r;
  }
  EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

}  // namespace
