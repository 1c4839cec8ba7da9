#include "bank/questiontext.h"

namespace bank {

namespace {

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 || c == '_';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// The words of a line: runs of word characters, with "." kept inside a
// run when a word character follows it (so "OHMKREIS.PCX" is one word and
// the full stop at the end of a sentence is not part of one).
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    if (!IsWordChar(static_cast<unsigned char>(line[at]))) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() &&
           (IsWordChar(static_cast<unsigned char>(line[end])) ||
            (line[end] == '.' && end + 1 < line.size() && IsWordChar(static_cast<unsigned char>(line[end + 1])))))
      ++end;
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

bool Names(const std::vector<std::string_view>& words, std::string_view name) {
  const std::string file = std::string(name) + ".PCX";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (SameLetters(words[i], file)) return true;
    if (i + 1 < words.size() && SameLetters(words[i], "Bild") &&
        (SameLetters(words[i + 1], name) || SameLetters(words[i + 1], file)))
      return true;
  }
  return false;
}

}  // namespace

bool ParseChoiceLine(std::string_view line, int& number, std::string& text) {
  std::size_t p = line.find_first_not_of(' ');
  if (p == std::string_view::npos || p + 2 >= line.size()) return false;
  if (line[p] < '1' || line[p] > '9' || line[p + 1] != ')' || line[p + 2] != ' ') return false;
  number = line[p] - '0';
  std::size_t start = line.find_first_not_of(' ', p + 2);
  if (start == std::string_view::npos) return false;
  std::size_t end = line.find_last_not_of(' ');
  text = std::string(line.substr(start, end + 1 - start));
  return true;
}

std::string ChoiceLine(int n, std::string_view text) { return "   " + std::to_string(n) + ")  " + std::string(text); }

std::string NamedPicture(const std::vector<std::string>& lines, const std::vector<PictureEntry>& pictures) {
  // Words never run across a line end.
  std::vector<std::string_view> words;
  for (const std::string& line : lines) {
    std::vector<std::string_view> w = Words(line);
    words.insert(words.end(), w.begin(), w.end());
    words.push_back({});  // "Bild" at a line's end and the name on the next do not pair
  }
  for (const PictureEntry& p : pictures)
    if (!p.pictureName.empty() && Names(words, p.pictureName)) return p.pictureName;
  return {};
}

}  // namespace bank
