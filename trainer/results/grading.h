// The figures of an evaluation that are pure arithmetic: the point limits
// of the grades, the grade itself, the duration, the grade average of the
// list and the statistics, and the topic shares of the statistics.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trainer {

// The six grade texts, grade 1 first.
extern const std::array<std::string, 6> kGradeTexts;

// The lowest points of each grade: floor(Pn x q + 0.5) with
// q = pointsPossible / 100 in single precision and the product and sum in
// double precision, so that 50 % of 3 points is 1 point, not 2.
std::array<long long, 6> GradeLimits(int pointsPossible, const std::array<double, 6>& thresholds);
// The grade 1..6 of the points earned, or 0 when no grade is reached.
int GradeFor(int pointsEarned, int pointsPossible, const std::array<double, 6>& thresholds);
// "1".."6" and its text, both empty for 0.
std::string GradeDigit(int grade);
std::string GradeText(int grade);

// hh:mm:ss of the time between two moments (seconds since the epoch): the
// real duration, across midnight and beyond a day too (24:00:01), at most
// 99:59:59, never negative.
std::string DurationText(std::int64_t startedAt, std::int64_t endedAt);

// The grade average as the list and the statistics show it: sum / count
// + 0.005 in single precision, its standard text, cut to 5 characters
// (" 2.33").  Empty when the sum is 0.  count is the number of graded
// sessions: one without a grade has no place in an average.
std::string AverageText(long long gradeSum, long long count);
// Adds the grade number of a log line (0: no grade) to a count of graded
// sessions and their sum.
void AddGrade(int grade, long long& graded, long long& gradeSum);

// The share of one topic in the listed errors: count x (100 / total) in
// single precision, formatted "###.##".  Empty when it is 1.0 or less.
std::string ShareText(int count, int total);

}  // namespace trainer
