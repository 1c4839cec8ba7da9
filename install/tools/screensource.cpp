#include "services/strings.h"
#include "install/tools/screensource.h"

#include <cctype>
#include <map>
#include <sstream>

#include "install/tools/textsource.h"
#include "services/cp437.h"

namespace installtools {

namespace {

bool IsCommentOrBlank(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  return i == std::string::npos || line[i] == '#';
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A letter of the colour grid: any visible ASCII character.
bool IsLegendLetter(unsigned char c) { return c > 32 && c < 127; }

}  // namespace

// One pass in which i rests on lines outside the grids. The section branch takes its 25 rows
// itself, so a '#' in a grid is a cell or a colour letter, not a comment. The sections may come in
// either order, but an attr line must stand before the colours that use it, because letters are
// looked up while the rows are read.
ScreenCells ParseScreenSource(std::string_view utf8) {
  std::vector<std::string> lines = services::SplitLines(utf8);
  std::map<char, int> legend;
  ScreenCells cells;
  bool haveCharacters = false, haveColours = false;
  std::size_t i = 0;
  while (i < lines.size()) {
    const int number = static_cast<int>(i) + 1;
    const std::string& line = lines[i];
    if (IsCommentOrBlank(line)) { ++i; continue; }
    std::string word = Trim(line);
    if (word.rfind("attr", 0) == 0 && word.size() > 4 && (word[4] == ' ' || word[4] == '\t')) {
      std::istringstream s(word.substr(4));
      std::string letter, value, extra;
      s >> letter >> value >> extra;
      if (letter.size() != 1 || !IsLegendLetter(static_cast<unsigned char>(letter[0])))
        throw SourceError(number, "attr wants one visible ASCII letter");
      // The tests stop at the first hit, so std::stoi sees only one to three digits and cannot
      // throw: '1000' fails by its length, '256' by the range, and '007' passes as 7.
      if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos || value.size() > 3 ||
          std::stoi(value) > 255)
        throw SourceError(number, "attr wants an attribute 0..255");
      if (!extra.empty() && extra[0] != '#') throw SourceError(number, "unexpected text after the attribute");
      if (legend.count(letter[0])) throw SourceError(number, std::string("letter '") + letter + "' defined twice");
      legend[letter[0]] = std::stoi(value);
      ++i;
      continue;
    }
    if (word == "characters" || word == "colours") {
      const bool chars = word == "characters";
      if ((chars && haveCharacters) || (!chars && haveColours))
        throw SourceError(number, "section '" + word + "' appears twice");
      // The last row sits at index i + 25, so a header at index 2 needs at least 28 lines.
      if (i + kScreenRows >= lines.size())
        throw SourceError(number, "section '" + word + "' needs 25 rows after it");
      for (int row = 1; row <= kScreenRows; ++row) {
        const std::string& text = lines[i + static_cast<std::size_t>(row)];
        const int at = number + row;
        if (chars) {
          // Each cell is one byte after conversion, so cp.size() counts columns; trailing blanks
          // count too, as the row is not trimmed.
          std::string cp = LineToCp437(text, at, LineUse::kScreenCells);
          if (cp.size() > static_cast<std::size_t>(kScreenColumns))
            throw SourceError(at, "character row " + std::to_string(row) + " has " + std::to_string(cp.size()) +
                                      " cells, at most 80 fit");
          for (int col = 1; col <= kScreenColumns; ++col)
            cells.ch[ScreenCells::Index(row, col)] =
                static_cast<std::uint8_t>(col <= static_cast<int>(cp.size()) ? cp[static_cast<std::size_t>(col - 1)] : ' ');
        } else {
          std::string letters = Trim(text);
          if (letters.empty()) throw SourceError(at, "colour row " + std::to_string(row) + " is empty");
          if (letters.size() > static_cast<std::size_t>(kScreenColumns))
            throw SourceError(at, "colour row " + std::to_string(row) + " has more than 80 letters");
          // Trim also removed leading blanks, which would shift the colours left against the
          // characters, so an indented row is refused.
          if (text.find_first_not_of(" \t") != 0)
            throw SourceError(at, "colour row " + std::to_string(row) + " must start in column 1");
          for (int col = 1; col <= kScreenColumns; ++col) {
            // Past the end of the row the index stays on the last letter: 'aab' gives a, a, then b
            // for columns 3 to 80.
            char letter = letters[static_cast<std::size_t>(std::min<int>(col, static_cast<int>(letters.size())) - 1)];
            auto found = legend.find(letter);
            if (found == legend.end())
              throw SourceError(at, std::string("colour letter '") + letter + "' at column " + std::to_string(col) +
                                        " has no attr line");
            cells.attr[ScreenCells::Index(row, col)] = static_cast<std::uint8_t>(found->second);
          }
        }
      }
      (chars ? haveCharacters : haveColours) = true;
      i += kScreenRows + 1;
      continue;
    }
    throw SourceError(number, "expected a comment, 'attr', 'characters' or 'colours'");
  }
  if (!haveCharacters) throw SourceError(0, "no 'characters' section");
  if (!haveColours) throw SourceError(0, "no 'colours' section");
  return cells;
}

// The legend grows while the cells are scanned and is put in front of both grids at the end,
// because ParseScreenSource must know a letter before it reads a colour row.
std::string ScreenSourceFrom(const ScreenCells& cells) {
  static const std::string pool =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!$%&*+-./:;<=>?@[]^_{|}~'\"(),\\`";
  std::map<int, char> letterOf;
  std::string legend, chars, colours;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text, letters;
    for (int col = 1; col <= kScreenColumns; ++col) {
      int a = cells.AttrAt(row, col);
      auto found = letterOf.find(a);
      if (found == letterOf.end()) {
        // The map's size is the index of the next free letter. The pool holds 93, so a 94th
        // different attribute cannot be written.
        if (letterOf.size() == pool.size()) throw SourceError(0, "too many different attributes for one source");
        char letter = pool[letterOf.size()];
        found = letterOf.emplace(a, letter).first;
        legend += std::string("attr ") + letter + " " + std::to_string(a) + "\n";
      }
      letters.push_back(found->second);
      unsigned char c = cells.CharAt(row, col);
      text.push_back(static_cast<char>(c == 0 ? ' ' : c));
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (letters.size() > 1 && letters[letters.size() - 2] == letters.back()) letters.pop_back();
    // Both rows lost only what the parser fills in again: 'aabbbb' became 'aab', and a row of
    // blanks an empty line. Glyph mode turns a byte such as 10 into a visible character, which
    // keeps it from splitting the row.
    chars += services::Cp437ToUtf8(text, true) + "\n";
    colours += letters + "\n";
  }
  return legend + "characters\n" + chars + "colours\n" + colours;
}

std::string ImageFileBytes(const ScreenCells& cells) {
  std::string out;
  out.reserve(kImageFileSize);
  // Header: the image mark, the two words the loader ignores (the segment
  // and offset of the text screen, kept for old tools) and the data length.
  const unsigned char header[7] = {253, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  // The count is passed because the header contains zero bytes. Its last two bytes are the length,
  // low byte first: 0x0FA0 is 4000, two bytes for each cell.
  out.append(reinterpret_cast<const char*>(header), 7);
  for (int i = 0; i < kScreenCells; ++i) {
    out.push_back(static_cast<char>(cells.ch[static_cast<std::size_t>(i)]));
    out.push_back(static_cast<char>(cells.attr[static_cast<std::size_t>(i)]));
  }
  return out;
}

ScreenCells ScreenFromImage(std::string_view bytes) {
  // The size is tested first so that the reads below stay in range; the last cell, i = 1999, uses
  // bytes 4005 and 4006 of 4007.
  if (bytes.size() != kImageFileSize)
    throw SourceError(0, "image has " + std::to_string(bytes.size()) + " bytes, not " + std::to_string(kImageFileSize));
  if (static_cast<unsigned char>(bytes[0]) != 253) throw SourceError(0, "image does not start with byte 253");
  unsigned length = static_cast<unsigned char>(bytes[5]) | (static_cast<unsigned char>(bytes[6]) << 8);
  if (length != 2 * kScreenCells) throw SourceError(0, "image length field is " + std::to_string(length) + ", not 4000");
  ScreenCells cells;
  for (int i = 0; i < kScreenCells; ++i) {
    cells.ch[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes[7 + 2 * static_cast<std::size_t>(i)]);
    cells.attr[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes[8 + 2 * static_cast<std::size_t>(i)]);
  }
  return cells;
}

}  // namespace installtools
