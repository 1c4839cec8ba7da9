#include "bank/numbers.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "services/strings.h"

namespace bank {

double NumericValue(std::string_view text) {
  // Collect sign, digits and one point into a plain number text, skipping
  // the blanks that may stand anywhere, then let strtod do the rounding.
  std::string number;
  bool signTaken = false, pointTaken = false, digitTaken = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if ((c == '+' || c == '-') && !signTaken && !digitTaken && !pointTaken) {
      signTaken = true;
      if (c == '-') number.push_back('-');
    } else if (c >= '0' && c <= '9') {
      digitTaken = true;
      number.push_back(c);
    } else if (c == '.' && !pointTaken) {
      pointTaken = true;
      number.push_back('.');
    } else {
      break;
    }
  }
  if (!digitTaken) return 0.0;
  // A whole number of up to 15 digits is exact as a double: what strtod
  // would give, without its rounding machinery (the parameters of every
  // record are such numbers).
  const bool negative = !number.empty() && number[0] == '-';
  if (!pointTaken && number.size() - (negative ? 1 : 0) <= 15) {
    std::int64_t whole = 0;
    for (std::size_t i = negative ? 1 : 0; i < number.size(); ++i) whole = whole * 10 + (number[i] - '0');
    return whole == 0 ? 0.0 : static_cast<double>(negative ? -whole : whole);
  }
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) value = value < 0 ? -DBL_MAX : DBL_MAX;
  return value == 0.0 ? 0.0 : value;  // no negative zero
}

std::int16_t RoundToInteger(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 32767.0) return 32767;
  if (value <= -32768.0) return -32768;
  // A whole number needs no rounding (most values are: the parameters).
  const auto whole = static_cast<std::int16_t>(value);
  if (static_cast<double>(whole) == value) return whole;
  // nearbyint rounds halves to the even neighbour in the default mode; the
  // mode is set here so that no caller's setting can change the rule.
  int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  double r = std::nearbyint(value);
  std::fesetround(saved);
  return static_cast<std::int16_t>(r);
}

std::int16_t IntegerValue(std::string_view text) { return RoundToInteger(NumericValue(text)); }

std::int16_t QuestionPoints(std::string_view pointsField) {
  std::string text = services::RemoveBlanks(pointsField);
  if (text.empty()) return 1;
  return IntegerValue(text);
}

SeparatorResult ApplySeparatorRule(std::string_view text) {
  SeparatorResult result{std::string(text), false};
  std::size_t last = result.text.find_last_of(",.");
  if (last != std::string::npos) {
    result.text[last] = '.';
    result.separatorFound = true;
  }
  return result;
}

SeparatorResult NormaliseSolution(std::string_view solution) {
  return ApplySeparatorRule(services::RemoveBlanks(solution));
}

}  // namespace bank
