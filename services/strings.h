// String services shared by all programs.  Texts are CP437 bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace services {

// Removes every blank that is not inside double quotes.
std::string RemoveBlanks(std::string_view text);
// a..z at the start or after a blank become A..Z; nothing else changes.
std::string CapitaliseWords(std::string_view text);
// Upper case as names of users and files are compared: a..z and the
// umlauts ä ö ü become their capitals; nothing else changes.
std::string UpperCaseName(std::string_view text);
char UpperCaseNameChar(char c);
// True when two names differ at most in that case.
bool SameName(std::string_view a, std::string_view b);
// Without trailing blanks and NUL characters.
std::string TrimRight(std::string_view text);
// The text without the blanks at its end (a NUL there stays), and without
// the blanks at both ends: the lines and solutions of a record as a new
// layout shows them.
std::string WithoutTrailingBlanks(std::string_view text);
std::string WithoutSurroundingBlanks(std::string_view text);
// The code of the first character, or -1 for an empty text.
int FirstCode(std::string_view text);
// HH:MM:SS of the absolute value of a number of seconds below 100 hours.
std::string SecondsToTime(std::int32_t seconds);
// Seconds of a text HH:MM:SS.
std::int32_t TimeToSeconds(std::string_view text);
// Formats the decimal text of a number by a picture such as "###.##".
std::string FormatNumber(std::string_view numberText, std::string_view picture);
inline std::int16_t MinOf(std::int16_t a, std::int16_t b) { return a < b ? a : b; }
inline std::int16_t MaxOf(std::int16_t a, std::int16_t b) { return a > b ? a : b; }

// A whole number as the programs turn it into text: a blank or "-" in
// front (" 17", "-3").
std::string NumberText(long long value);
// A real number as the programs turn it into text: the sign position, at
// most `digits` significant digits, no trailing zeros, no leading zero
// before the point (" .5", " 12.5", "-3"), exponent form beyond the range.
std::string RealText(double value, int digits = 7);
// Splits text into lines at CR LF (or lone LF); no empty line after a
// final line end.
std::vector<std::string> SplitLines(std::string_view text);
// Two digits with a leading zero (the parts of dates and times).
std::string TwoDigits(int value);
// A count and the noun that goes with it, as a message reads: "1 Sitzung",
// "0 Sitzungen", "2 Sitzungen".
std::string CountText(long long count, std::string_view singular, std::string_view plural);

}  // namespace services
