/*
 * Checks how text fields turn into numbers and how solutions are prepared for comparison.
 * NumericValue takes the number at the start of a text, RoundToInteger brings a value into the
 * 16-bit range, and QuestionPoints applies its own rule for blank fields. The separator functions
 * work on text only, so their results are still compared as characters, not as values.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "bank/numbers.h"
#include "services/cp437.h"

namespace {

using namespace bank;

// Blanks, tabs and line feeds are skipped even between digits, so "1 7" is 17, but a carriage
// return stops the reading. So do a comma, a second point, a second sign and an exponent letter.
TEST(NumericValue, ReadsTheLeadingNumberOfAText) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"  ", 0},         {"17", 17},          {" 17 ", 17},     {"1 7", 17},
      {"\t1\n2", 12},   {"-3", -3},        {"- 3", -3},         {"+4", 4},        {"12.5", 12.5},
      {".5", 0.5},      {"5.", 5},         {"1,5", 1},          {"1.2.3", 1.2},   {"3x", 3},
      {"x3", 0},        {"--3", 0},        {"3-", 3},           {"1E3", 1},       {"-", 0},
      {".", 0},         {"-.25", -0.25},   {"007", 7},          {"\r5", 0},       {"2 .5", 2.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << '"' << c.text << '"';
}

// 400 nines exceed the range of a double, so the value is held at the largest finite one, and
// rounding then clamps it to 32767 instead of overflowing.
TEST(NumericValue, StaysFiniteForAnAbsurdlyLongNumber) {
  std::string digits(400, '9');
  EXPECT_EQ(NumericValue(digits), DBL_MAX);
  EXPECT_EQ(NumericValue("-" + digits), -DBL_MAX);
  EXPECT_EQ(RoundToInteger(NumericValue(digits)), 32767);
}

TEST(RoundToInteger, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {
      {0, 0},        {0.4, 0},      {0.5, 0},       {0.6, 1},         {1.5, 2},      {2.5, 2},
      {3.5, 4},      {-0.5, 0},     {-1.5, -2},     {-2.5, -2},       {2.4999, 2},   {7, 7},
      {32767, 32767}, {40000, 32767}, {-32768, -32768}, {-1e9, -32768}, {32766.5, 32766},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInteger(c.value), c.rounded) << c.value;
}

// Only an entirely blank field means one point; "x " and "0 " both give 0. "2.5" becomes 2 by
// rounding half to even.
TEST(QuestionPoints, BlankMeansOneAndBlanksAroundADigitDoNotCount) {
  struct Case {
    const char* field;
    int points;
  } cases[] = {{"  ", 1}, {"", 1}, {"3 ", 3}, {" 3", 3}, {"12", 12}, {"x ", 0}, {"2.5", 2}, {"0 ", 0}};
  for (const Case& c : cases) EXPECT_EQ(QuestionPoints(c.field), c.points) << '"' << c.field << '"';
}

// Only the last comma changes: "a,b,c" becomes "a,b.c", and "1.000,50" keeps its earlier point.
// Blanks inside quotes stay, and the quotes themselves remain in the text.
TEST(NormaliseSolution, RemovesUnquotedBlanksAndMakesTheLastSeparatorAPoint) {
  struct Case {
    std::string solution, prepared;
    bool separator;
  } cases[] = {
      {"12,5                       ", "12.5", true},
      {"1.000,50", "1.000.50", true},
      {"Ohm sches Gesetz", "OhmschesGesetz", false},
      {"\"a b\" c", "\"a b\"c", false},
      {"3                          ", "3", false},
      {"                           ", "", false},
      {"Größe"_cp, "Größe"_cp, false},
      {"a,b,c", "a,b.c", true},
      {",", ".", true},
  };
  for (const Case& c : cases) {
    SeparatorResult r = NormaliseSolution(c.solution);
    EXPECT_EQ(r.text, c.prepared) << c.solution;
    EXPECT_EQ(r.separatorFound, c.separator) << c.solution;
  }
}

TEST(ApplySeparatorRule, KeepsBlanksOfATypedAnswer) {
  EXPECT_EQ(ApplySeparatorRule("12,5").text, "12.5");
  EXPECT_EQ(ApplySeparatorRule("Ohm sches").text, "Ohm sches");
  EXPECT_FALSE(ApplySeparatorRule("Ohm sches").separatorFound);
  EXPECT_EQ(ApplySeparatorRule("12,50").text, "12.50");  // and "12.50" is not "12.5"
}

}  // namespace
