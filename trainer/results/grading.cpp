/*
 * Turns points, counts and times into the figures the results screens and printouts show. Points
 * and thresholds give limits, the limits a grade, and the grade its digit and text. Grade 0 means
 * no grade and yields empty texts. No state is kept between calls.
 */
#include "trainer/results/grading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "services/cp437.h"
#include "services/strings.h"

namespace trainer {

const std::array<std::string, 6> kGradeTexts = {
    "SEHR GUT !!!", "GUT !", "BEFRIEDIGEND", "AUSREICHEND", "MANGELHAFT", "UNGENÜGEND"_cp,
};

std::array<long long, 6> GradeLimits(int pointsPossible, const std::array<double, 6>& thresholds) {
  // Single precision matters: 3 points give slightly less than 0.03, so 50 times that plus 0.5
  // stays just below 2 and is floored to 1.
  const float q = static_cast<float>(pointsPossible) / 100.0f;
  std::array<long long, 6> limits{};
  for (std::size_t n = 0; n < 6; ++n)
    limits[n] = static_cast<long long>(std::floor(thresholds[n] * static_cast<double>(q) + 0.5));
  return limits;
}

int GradeFor(int pointsEarned, int pointsPossible, const std::array<double, 6>& thresholds) {
  const auto t = GradeLimits(pointsPossible, thresholds);
  // Expects falling limits. With 9, 8, 6, 5, 3, 0 and 8 points, the test for n = 1 holds and gives
  // grade 2.
  int grade = 0;
  if (pointsEarned <= pointsPossible && pointsEarned >= t[0]) grade = 1;
  for (std::size_t n = 1; n < 6; ++n)
    if (pointsEarned < t[n - 1] && pointsEarned >= t[n]) grade = static_cast<int>(n) + 1;
  return grade;
}

std::string GradeDigit(int grade) { return grade >= 1 && grade <= 6 ? std::to_string(grade) : std::string(); }

std::string GradeText(int grade) {
  return grade >= 1 && grade <= 6 ? kGradeTexts[static_cast<std::size_t>(grade - 1)] : std::string();
}

std::string DurationText(std::int64_t startedAt, std::int64_t endedAt) {
  // A clock set back during the session gives no negative time; the field
  // holds at most 99:59:59.
  constexpr std::int64_t kLongest = 100 * 3600 - 1;
  return services::SecondsToTime(static_cast<std::int32_t>(std::clamp<std::int64_t>(endedAt - startedAt, 0, kLongest)));
}

std::string AverageText(long long gradeSum, long long count) {
  if (gradeSum == 0 || count == 0) return {};
  float average = static_cast<float>(gradeSum) / static_cast<float>(count);
  // Rounds, since the text is cut afterwards: 8 / 3 becomes 2.6717 and shows as 2.67.
  average += 0.005f;
  std::string text = services::RealText(static_cast<double>(average), 7);
  if (text.size() > 5) text.resize(5);
  return text;
}

void AddGrade(int grade, long long& graded, long long& gradeSum) {
  if (grade == 0) return;
  ++graded;
  gradeSum += grade;
}

std::string ShareText(int count, int total) {
  if (total <= 0) return {};
  const float perError = 100.0f / static_cast<float>(total);
  const float share = static_cast<float>(count) * perError;
  // 1 of 100 gives 1.0 and stays empty; 3 of 200 gives 1.5 and is shown.
  if (share <= 1.0f) return {};
  return services::FormatNumber(services::RealText(static_cast<double>(share), 7), "###.##");
}

}  // namespace trainer
