// How every program of SAPIENTRON turns the text fields of its data files
// into numbers, and how a stored solution and a typed answer are prepared
// before they are compared.  No field of any file holds a number in machine
// form; all numbers are read through these functions.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace bank {

// Text -> real number.  Blanks, tabs and line feeds anywhere in the text are
// skipped; then an optional sign ("+" or "-"), then digits with at most one
// decimal point "." are taken; reading stops at the first character that
// does not fit.  A decimal comma is not a decimal point ("1,5" is 1), there
// is no exponent form ("1E3" is 1).  Without a digit the value is 0, so an
// empty or all-blank field is 0 and so is any text that is not a number.
// A value beyond the range of a double is the largest finite double of its
// sign, so the result is always finite.
double NumericValue(std::string_view text);

// Nearest integer; a value exactly halfway goes to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).  The result is a signed 16-bit integer:
// values beyond -32768 .. 32767 are held at the nearer limit.
std::int16_t RoundToInteger(double value);

// RoundToInteger(NumericValue(text)): how integer fields are read.
std::int16_t IntegerValue(std::string_view text);

// The points rule of a question (parameter 5): blanks outside double quotes
// removed; an empty result counts as "1"; otherwise
// RoundToInteger(NumericValue(...)).  " 3" and "3 " are 3 points, "  " is 1,
// "x" is 0.
std::int16_t QuestionPoints(std::string_view pointsField);

// The decimal separator rule: the last character of the text that is ","
// or "." becomes "."; every earlier "," or "." stays.  "12,5" -> "12.5",
// "1.000,50" -> "1.000.50".  Applied to a typed answer as it is.
struct SeparatorResult {
  std::string text;
  bool separatorFound = false;  // the text held a "," or "."
};
SeparatorResult ApplySeparatorRule(std::string_view text);

// The solution a typed answer is compared with: every blank outside double
// quotes removed (a double quote toggles the quoted state and stays in the
// text), then the separator rule.  "Ohm sches Gesetz" -> "OhmschesGesetz",
// "12,5" -> "12.5".  When separatorFound is set the answer input takes the
// length of the prepared solution, whatever parameter 2 says.
SeparatorResult NormaliseSolution(std::string_view solution);

}  // namespace bank
