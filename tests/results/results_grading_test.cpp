// The arithmetic of the results: point limits and grades, durations,
// averages, topic shares, and the columns of a results log line.
#include <gtest/gtest.h>

#include "bank/numbers.h"
#include "services/cp437.h"
#include "trainer/results/grading.h"
#include "trainer/results/resultslog.h"
#include "trainer/results/statistics.h"

namespace {

using trainer::GradeFor;
using trainer::GradeLimits;

// Six thresholds in percent, one for each grade from 1 to 6, in falling order. The closing 0 means
// that even no points at all still earn a 6.
const std::array<double, 6> kSchool = {87, 75, 62, 50, 30, 0};

// A limit is possible / 100 in single precision times the percentage, rounded to a whole point.
// For 30 points, 87 % is 26.1 and gives 26, while 75 % is 22.5 and gives 23. With 3 points the
// first four thresholds all end at 1, so limits may coincide.
TEST(GradeTest, LimitsUseSinglePrecisionPercent) {
  struct Case {
    int possible;
    std::array<double, 6> thresholds;
    std::array<long long, 6> limits;
  } cases[] = {
      {30, kSchool, {26, 23, 19, 15, 9, 0}},
      // q = 0.03 in single precision lies just below 0.03: 50 % of 3 is 1.
      {3, {50, 40, 30, 20, 10, 0}, {1, 1, 1, 1, 0, 0}},
      {0, kSchool, {0, 0, 0, 0, 0, 0}},
      {100, kSchool, {87, 75, 62, 50, 30, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.possible);
    EXPECT_EQ(GradeLimits(c.possible, c.thresholds), c.limits);
  }
}

// The grade is the first one whose limit the points reach: with limits 26 and 23, 25 points miss
// the 1 and get the 2. Where limits coincide the better grade wins, so 1 of 3 is a 1, and so is 0
// of 0. Points above the possible number get no grade.
TEST(GradeTest, GradeOfThePointsEarned) {
  struct Case {
    int earned, possible;
    std::array<double, 6> thresholds;
    const char* digit;
    const char* text;  // UTF-8
  } cases[] = {
      {30, 30, kSchool, "1", "SEHR GUT !!!"},
      {26, 30, kSchool, "1", "SEHR GUT !!!"},
      {25, 30, kSchool, "2", "GUT !"},
      {23, 30, kSchool, "2", "GUT !"},
      {19, 30, kSchool, "3", "BEFRIEDIGEND"},
      {15, 30, kSchool, "4", "AUSREICHEND"},
      {9, 30, kSchool, "5", "MANGELHAFT"},
      {8, 30, kSchool, "6", "UNGENÜGEND"},
      {0, 30, kSchool, "6", "UNGENÜGEND"},
      {1, 3, {50, 40, 30, 20, 10, 0}, "1", "SEHR GUT !!!"},
      {0, 0, kSchool, "1", "SEHR GUT !!!"},
      // No threshold reached: no grade at all.
      {2, 30, {87, 75, 62, 50, 30, 10}, "", ""},
      {31, 30, kSchool, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.earned) + " of " + std::to_string(c.possible));
    int grade = GradeFor(c.earned, c.possible, c.thresholds);
    EXPECT_EQ(trainer::GradeDigit(grade), c.digit);
    // The grade text is held in CP437, so it is converted before it is compared with the UTF-8
    // literals of the table.
    EXPECT_EQ(services::Cp437ToUtf8(trainer::GradeText(grade)), c.text);
  }
}

// Hours run past 24 without turning into days. The result stays within eight characters: a
// negative span becomes zero, and 100 hours stop at 99:59:59.
TEST(GradeTest, DurationIsTheRealTimeBetweenStartAndEnd) {
  // Moments as seconds since the epoch; 1797983880 is 22.12.2026 23:58:00 UTC.
  constexpr std::int64_t t = 1797983880;
  struct Case {
    std::int64_t start, end;
    const char* duration;
  } cases[] = {
      {t, t + 635, "00:10:35"},
      {t, t + 180, "00:03:00"},           // 23:58:00 to 00:01:00: across midnight
      {t, t + 86400 + 1, "24:00:01"},     // a whole day and a second
      {t, t, "00:00:00"},
      {t, t - 60, "00:00:00"},            // the clock set back meanwhile
      {t, t + 100 * 3600, "99:59:59"},    // beyond what the field holds
  };
  for (const auto& c : cases) EXPECT_EQ(trainer::DurationText(c.start, c.end), c.duration) << c.end - c.start;
}

// The third decimal is cut, not rounded again: 7/3 plus 0.005 is 2.338333 and shows as 2.33.
// Grades start at 1, so a sum of 0 means that no line had a grade, and the text is empty whatever
// the count.
TEST(GradeTest, AverageTextIsCutFromTheSinglePrecisionText) {
  struct Case {
    long long sum, count;
    const char* text;
  } cases[] = {
      {7, 3, " 2.33"},  // 2.338333
      {3, 2, " 1.50"},  // 1.505
      {4, 1, " 4.00"},  // 4.005
      {8, 4, " 2.00"},  // 2.005
      {6, 1, " 6.00"},
      {0, 5, ""},       // no grade in any line
      {0, 0, ""},
      // More sessions than 16 bits hold.
      {2 * 100000LL, 100000, " 2.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(trainer::AverageText(c.sum, c.count), c.text) << c.sum << "/" << c.count;
}

// Shares are percentages with two decimals, padded to six characters so that they line up with
// 100.00. 3 of 7 is 42.857 and shows as 42.86. A total of 0 gives an empty text.
TEST(GradeTest, TopicShares) {
  struct Case {
    int count, total;
    const char* text;
  } cases[] = {
      {3, 7, " 42.86"}, {4, 7, " 57.14"}, {3, 3, "100.00"}, {150, 200, " 75.00"},
      {1, 100, ""},  // 1.0 or less is not shown
      {1, 200, ""},  {0, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trainer::ShareText(c.count, c.total), c.text) << c.count << "/" << c.total;
}

// Unlike a session's duration, the total has no upper stop. The last sum is 8639900000 seconds,
// more than 32 bits hold: 2399972 hours and 800 seconds, which are 13:20.
TEST(GradeTest, TotalTimeKeepsItsHoursBeyondNinetyNine) {
  EXPECT_EQ(trainer::TotalTimeText(2400), "00:40:00");
  EXPECT_EQ(trainer::TotalTimeText(100 * 3600 + 61), "100:01:01");
  EXPECT_EQ(trainer::TotalTimeText(100000LL * 86399), "2399972:13:20");
}

// The example line of the log: user MEIER on 24.03.95 at 10:42, THEMA 3,
// 20 questions, 00:12:07, 3 errors, 25 points, grade 2.
TEST(ResultsLogTest, LineHasTheNineZones) {
  trainer::LogRecord r{"MEIER", "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07", " 3 ", " 25", "2"};
  const std::string line = trainer::FormatLogLine(r);
  // This has to stop the test on a wrong length, because the loop below cuts and overwrites at
  // fixed columns up to 113.
  ASSERT_EQ(line.size(), 113u);
  struct Field {
    int from, to;
    const char* text;
  } fields[] = {{1, 5, "MEIER"}, {15, 22, "24.03.95"}, {29, 33, "10:42"}, {43, 49, "THEMA 3"},
                {58, 59, "20"},  {71, 78, "00:12:07"}, {86, 86, "3"},     {100, 101, "25"},
                {113, 113, "2"}};
  // Each checked field is blanked in this copy, so whatever is left over stands in a column where
  // it doesn't belong.
  std::string blanks = line;
  for (const auto& f : fields) {
    // Columns count from 1 and include both ends: 15 to 22 becomes offset 14 and length 8.
    EXPECT_EQ(line.substr(f.from - 1, f.to - f.from + 1), f.text) << f.from;
    for (int c = f.from; c <= f.to; ++c) blanks[c - 1] = ' ';
  }
  EXPECT_EQ(blanks, std::string(113, ' '));  // every other column is a blank

  // The grade is the last column. Without it the line ends at 112, and the blanks before it stay.
  r.grade.clear();
  EXPECT_EQ(trainer::FormatLogLine(r).size(), 112u);
  EXPECT_EQ(trainer::FormatLogLine(r), line.substr(0, 112));
}

// Reading takes fixed columns, so a field can come back with other blanks than it was written
// with: the title gains one at its end, " 200" loses its leading one, and " 13 " keeps the one
// behind it.
TEST(ResultsLogTest, FieldsAreReadBackFromTheirColumns) {
  trainer::LogRecord r{"HansMüller"_cp, "24.03.95", "10:42", "THEMA 3, B", " 200", "00:12:07", " 13 ", " 1234", "6"};
  trainer::LogEntry e = trainer::ParseLogLine(trainer::FormatLogLine(r));
  EXPECT_EQ(e.name, "HansMüller"_cp);
  EXPECT_EQ(e.date, "24.03.95");
  EXPECT_EQ(e.time, "10:42");
  EXPECT_EQ(e.title, "THEMA 3, B ");  // a comma belongs to the field
  EXPECT_EQ(e.questions, "200");
  EXPECT_EQ(e.duration, "00:12:07");
  EXPECT_EQ(e.errors, "13 ");
  EXPECT_EQ(e.points, "1234");
  EXPECT_EQ(e.grade, "6");
  EXPECT_EQ(e.gradeNumber, 6);

  // Short lines give shorter or empty fields; NULs after a name go.
  std::string shortLine = std::string("Kurz\0\0", 6) + std::string(8, ' ') + "01.02";
  // Six bytes of name and eight blanks put "01.02" at column 15, where the date starts. The line
  // ends inside that field, so the later ones come back empty.
  e = trainer::ParseLogLine(shortLine);
  EXPECT_EQ(e.name, "Kurz");
  EXPECT_EQ(e.date, "01.02");
  EXPECT_EQ(e.time, "");
  EXPECT_EQ(e.grade, "");
  EXPECT_EQ(e.gradeNumber, 0);
  // A line without a grade reads grade 0.
  r.grade.clear();
  EXPECT_EQ(trainer::ParseLogLine(trainer::FormatLogLine(r)).gradeNumber, 0);
}

// The name has 16 characters, but the date starts at column 15. The excess must not push the later
// fields to the right, or they would be read from the wrong columns.
TEST(ResultsLogTest, OverlongFieldsKeepTheColumns) {
  trainer::LogRecord r{"ABCDEFGHIJKLMNOP", "24.03.95", "10:42", "X", " 20", "00:12:07", " 3 ", " 25", "2"};
  const std::string line = trainer::FormatLogLine(r);
  EXPECT_EQ(line.size(), 113u);
  EXPECT_EQ(trainer::ParseLogLine(line).date, "24.03.95");
}

TEST(ResultsLogTest, NumberFieldsFollowTheGeneralNumberRule) {
  for (const char* field : {"3  ", " 20", "200", "1234", "", "   ", "0", "12 3", " 1 2", "-3", "2.5", "3.5",
                            "99999", "x", "4x", "+7", " 12,5", "0099"}) {
    EXPECT_EQ(trainer::LogNumber(field), bank::RoundToInteger(bank::NumericValue(field))) << "'" << field << "'";
  }
}

TEST(ErrorFileTest, NumbersAreTheItemsOfTheFile) {
  // The second argument limits how many numbers are taken, as the next check shows with 2. An
  // empty line yields no item.
  EXPECT_EQ(trainer::ParseErrorNumbers(" 5 \r\n 17 \r\n\r\n 40 \r\n", 200), (std::vector<int>{5, 17, 40}));
  EXPECT_EQ(trainer::ParseErrorNumbers(" 5 \r\n 17 \r\n 40 \r\n", 2), (std::vector<int>{5, 17}));
  // Commas separate items just as line ends do, an item that is no number counts as 0, and the
  // byte 0x1A ends the text, so the 9 is not read. The blank after \x1a is needed in the literal,
  // since a 9 directly behind it would become part of the escape.
  EXPECT_EQ(trainer::ParseErrorNumbers("3,4\n x \n7\x1a 9\r\n", 200), (std::vector<int>{3, 4, 0, 7}));
  EXPECT_TRUE(trainer::ParseErrorNumbers("", 200).empty());
}

}  // namespace
