/*
 * Trims, folds, splits and formats byte texts, and turns times and numbers into text. The
 * functions share no state and return new values, so a view passed in must live only for the call.
 * RealText and FormatNumber both arrange decimal digits as characters: the former takes them from
 * snprintf output, the latter straight from its input text, without going through a binary number.
 */
#include "services/strings.h"

#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace services {

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  // Quotes themselves stay in the result, and an unclosed one keeps the blanks up to the end.
  bool inside = false;
  for (char c : text) {
    if (c == '"') inside = !inside;
    if (c == ' ' && !inside) continue;
    out.push_back(c);
  }
  return out;
}

std::string CapitaliseWords(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i)
    if ((i == 0 || out[i - 1] == ' ') && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
  return out;
}

char UpperCaseNameChar(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x84: return static_cast<char>(0x8E);  // ä
    case 0x94: return static_cast<char>(0x99);  // ö
    case 0x81: return static_cast<char>(0x9A);  // ü
    default: return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  }
}

std::string UpperCaseName(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperCaseNameChar(c);
  return out;
}

// Case folding maps byte to byte, so names of different length can never match and are told apart
// without building copies.
bool SameName(std::string_view a, std::string_view b) { return a.size() == b.size() && UpperCaseName(a) == UpperCaseName(b); }

std::string TrimRight(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text.substr(0, n));
}

std::string WithoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string WithoutSurroundingBlanks(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  return start == std::string_view::npos ? std::string() : WithoutTrailingBlanks(text.substr(start));
}

int FirstCode(std::string_view text) { return text.empty() ? -1 : static_cast<unsigned char>(text[0]); }

std::string CountText(long long count, std::string_view singular, std::string_view plural) {
  return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string SecondsToTime(std::int32_t seconds) {
  // Widened first, because the absolute value of the smallest 32-bit number does not fit in 32
  // bits.
  long long s = std::llabs(static_cast<long long>(seconds));
  return TwoDigits(static_cast<int>(s / 3600)) + ":" + TwoDigits(static_cast<int>(s % 3600 / 60)) + ":" +
         TwoDigits(static_cast<int>(s % 60));
}

std::int32_t TimeToSeconds(std::string_view text) {
  // Reads up to two digits at a fixed column; other characters are skipped and missing ones count
  // as zero, so "12:05" gives 12 * 3600 + 5 * 60 = 43500.
  auto part = [&](std::size_t at) {
    int v = 0;
    for (std::size_t i = at; i < at + 2 && i < text.size(); ++i)
      if (text[i] >= '0' && text[i] <= '9') v = v * 10 + (text[i] - '0');
    return v;
  };
  return part(0) * 3600 + part(3) * 60 + part(6);
}

std::string NumberText(long long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

std::string RealText(double value, int digits) {
  if (value == 0) return " 0";
  std::string sign = value < 0 ? "-" : " ";
  double a = std::fabs(value);
  char buf[64];
  // Rounds to the wanted digits in one fixed form, from which digits and exponent are taken apart:
  // 12.5 gives mant "125" and exp 1 once the trailing zeros are gone.
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, a);
  // buf: d.dddddde±XX
  std::string mant;
  for (char* p = buf; *p && *p != 'e'; ++p)
    if (*p != '.') mant.push_back(*p);
  int exp = std::atoi(std::strchr(buf, 'e') + 1);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  // With 7 digits, 1234567 (exp 6) stays plain while 10000000 (exp 7) becomes " 1E+07"; on the
  // small side the plain form reaches down to exp -8.
  if (exp >= digits || exp < -digits - 1) {
    std::string m = mant.substr(0, 1);
    if (mant.size() > 1) m += "." + mant.substr(1);
    std::snprintf(buf, sizeof buf, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return sign + m + buf;
  }
  std::string out;
  if (exp < 0) {
    out = "." + std::string(static_cast<std::size_t>(-exp - 1), '0') + mant;
  } else if (static_cast<int>(mant.size()) <= exp + 1) {
    // Zeros dropped above that belong before the point are put back: 1200 has mant "12" and exp 3,
    // so two are added.
    out = mant + std::string(static_cast<std::size_t>(exp + 1) - mant.size(), '0');
  } else {
    out = mant.substr(0, static_cast<std::size_t>(exp + 1)) + "." + mant.substr(static_cast<std::size_t>(exp + 1));
  }
  return sign + out;
}

// Works in three steps: the picture gives digit positions and flags, the number text becomes
// integer and fraction digits without an exponent, and these are rounded, grouped and padded to
// the width of the picture.
std::string FormatNumber(std::string_view numberText, std::string_view picture) {
  // Picture: [+] [**][$$|$] {# , .}
  std::size_t p = 0;
  bool plus = false, stars = false, dollar = false;
  if (p < picture.size() && picture[p] == '+') plus = true, ++p;
  if (picture.substr(p, 2) == "**") {
    stars = true;
    p += 2;
    if (p < picture.size() && picture[p] == '$') dollar = true, ++p;
  } else if (picture.substr(p, 2) == "$$") {
    dollar = true;
    p += 2;
  }
  bool commas = false, point = false;
  // "**" stands for two digit positions and "$$" for one besides the dollar sign; the count only
  // decides whether a lone zero is shown before the point.
  int decimals = 0, intPositions = (stars ? 2 : 0) + (dollar ? 1 : 0);
  for (; p < picture.size(); ++p) {
    char c = picture[p];
    if (c == '.') point = true;
    else if (c == ',') commas = true, ++intPositions;
    else if (c == '#') (point ? decimals : intPositions) += 1;
  }

  // Number: sign, digits, fraction, exponent.
  std::size_t q = 0;
  bool negative = false;
  while (q < numberText.size() && (numberText[q] == ' ' || numberText[q] == '+' || numberText[q] == '-')) {
    if (numberText[q] == '-') negative = true;
    ++q;
  }
  std::string intDigits, fracDigits;
  while (q < numberText.size() && std::isdigit(static_cast<unsigned char>(numberText[q]))) intDigits += numberText[q++];
  if (q < numberText.size() && numberText[q] == '.') {
    ++q;
    while (q < numberText.size() && std::isdigit(static_cast<unsigned char>(numberText[q]))) fracDigits += numberText[q++];
  }
  if (q < numberText.size() && (numberText[q] == 'E' || numberText[q] == 'D' || numberText[q] == 'e' || numberText[q] == 'd')) {
    ++q;
    bool expNeg = false;
    if (q < numberText.size() && (numberText[q] == '-' || numberText[q] == '+')) expNeg = numberText[q++] == '-';
    int e = 0;
    while (q < numberText.size() && std::isdigit(static_cast<unsigned char>(numberText[q]))) e = e * 10 + (numberText[q++] - '0');
    // Moves the point digit by digit, filling up with zeros: "1.5E+02" ends as integer digits
    // "150" and no fraction, "1.5E-02" as no integer digits and fraction "015".
    if (!expNeg) {
      for (int i = 0; i < e; ++i) {
        if (!fracDigits.empty()) {
          intDigits += fracDigits[0];
          fracDigits.erase(0, 1);
        } else {
          intDigits += '0';
        }
      }
    } else {
      for (int i = 0; i < e; ++i) {
        if (!intDigits.empty()) {
          fracDigits.insert(fracDigits.begin(), intDigits.back());
          intDigits.pop_back();
        } else {
          fracDigits.insert(fracDigits.begin(), '0');
        }
      }
    }
  }
  // Decimal rounding on the digits.
  if (static_cast<int>(fracDigits.size()) > decimals) {
    // A half rounds away from zero, and the carry may run across the point: "9.995" with two
    // decimals goes from 999 over 000 to 1000, which splits again into "10" and "00".
    bool up = fracDigits[static_cast<std::size_t>(decimals)] >= '5';
    fracDigits.resize(static_cast<std::size_t>(decimals));
    if (up) {
      std::string all = intDigits + fracDigits;
      int i = static_cast<int>(all.size()) - 1;
      while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
      if (i >= 0)
        all[static_cast<std::size_t>(i)]++;
      else
        all.insert(all.begin(), '1');
      fracDigits = all.substr(all.size() - fracDigits.size());
      intDigits = all.substr(0, all.size() - fracDigits.size());
    }
  }
  fracDigits.resize(static_cast<std::size_t>(decimals), '0');
  while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.erase(0, 1);
  // A picture without integer positions such as ".##" shows 0.5 as ".50"; "#.##" shows "0.50".
  if (intDigits == "0" || intDigits.empty()) intDigits = intPositions > 0 ? "0" : "";

  std::string body;
  if (commas) {
    int count = 0;
    for (int i = static_cast<int>(intDigits.size()) - 1; i >= 0; --i) {
      if (count > 0 && count % 3 == 0) body.insert(body.begin(), ',');
      body.insert(body.begin(), intDigits[static_cast<std::size_t>(i)]);
      ++count;
    }
  } else {
    body = intDigits;
  }
  if (point) body += "." + fracDigits;
  if (dollar) body.insert(body.begin(), '$');
  if (negative)
    body.insert(body.begin(), '-');
  else if (plus)
    body.insert(body.begin(), '+');

  const std::size_t width = picture.size();
  if (body.size() <= width) return std::string(width - body.size(), stars ? '*' : ' ') + body;
  // A number too wide for the picture keeps its last characters, the first of them replaced by
  // "%": 1234 in "###" gives "%34".
  std::string cut = body.substr(body.size() - width);
  if (!cut.empty()) cut[0] = '%';
  return cut;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::size_t stop = end;
    // At most one CR goes from the end of a line; blank lines inside the text stay as empty
    // entries.
    if (stop > pos && text[stop - 1] == '\r') --stop;
    lines.emplace_back(text.substr(pos, stop - pos));
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
  }
  return lines;
}

}  // namespace services
