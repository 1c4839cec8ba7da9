/*
 * Scans question lines byte by byte and keeps no state between calls. NamedPicture hands each
 * non-empty picture name to Names, which leaves word borders and case to WordAt. ParseChoiceLine
 * reads the line form that ChoiceLine writes, so the two must change together.
 */
#include "bank/questiontext.h"

namespace bank {

namespace {

// Takes unsigned char because a signed char would be negative from 0x80 up and fail that test.
bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 || c == '_';
}

// Folds a to z only, so umlaut bytes must match exactly.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name as a whole word followed by ".PCX", or after the word "Bild"
// and blanks on the same line.  Nothing is allocated: an export asks this
// of every question for every picture.
bool Names(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines)
    for (std::size_t at = line.find_first_not_of(' '); at != std::string::npos && at + name.size() <= line.size();
         ++at) {
      // Reads name[0], so name must not be empty; NamedPicture sees to that.
      if (Upper(line[at]) != Upper(name[0]) || !WordAt(line, at, name)) continue;
      const std::size_t end = at + name.size();
      if (end + 4 <= line.size() && line[end] == '.' && Upper(line[end + 1]) == 'P' && Upper(line[end + 2]) == 'C' &&
          Upper(line[end + 3]) == 'X' && (end + 4 == line.size() || !IsWordChar(static_cast<unsigned char>(line[end + 4]))))
        return true;
      std::size_t before = at;
      while (before > 0 && line[before - 1] == ' ') --before;
      // "Schaubild X" fails here, since WordAt finds the letter u before "bild".
      if (before < at && before >= 4 && WordAt(line, before - 4, "Bild")) return true;
    }
  return false;
}

}  // namespace

bool WordAt(std::string_view line, std::size_t at, std::string_view word) {
  if (word.empty() || at + word.size() > line.size()) return false;
  if (at > 0 && IsWordChar(static_cast<unsigned char>(line[at - 1]))) return false;
  const std::size_t end = at + word.size();
  if (end < line.size() && IsWordChar(static_cast<unsigned char>(line[end]))) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (Upper(line[at + i]) != Upper(word[i])) return false;
  return true;
}

bool ParseChoiceLine(std::string_view line, int& number, std::string& text) {
  std::size_t p = line.find_first_not_of(' ');
  if (p == std::string_view::npos || p + 2 >= line.size()) return false;
  if (line[p] < '1' || line[p] > '9' || line[p + 1] != ')' || line[p + 2] != ' ') return false;
  number = line[p] - '0';
  std::size_t start = line.find_first_not_of(' ', p + 2);
  // For "1)   " number is already 1 when this returns false, while text is untouched.
  if (start == std::string_view::npos) return false;
  std::size_t end = line.find_last_not_of(' ');
  text = std::string(line.substr(start, end + 1 - start));
  return true;
}

// From n = 10 the indent is 8 wide and ParseChoiceLine refuses the line.
std::string ChoiceLine(int n, std::string_view text) { return "   " + std::to_string(n) + ")  " + std::string(text); }

std::string NamedPicture(const std::vector<std::string>& lines, const std::vector<PictureEntry>& pictures) {
  // The order of pictures decides, not which name comes first in the text.
  for (const PictureEntry& p : pictures)
    if (!p.pictureName.empty() && Names(lines, p.pictureName)) return p.pictureName;
  return {};
}

}  // namespace bank
