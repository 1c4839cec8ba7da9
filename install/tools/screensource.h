// Screen images drawn as text.  A screen source holds the 25 rows of
// characters and the 25 rows of colours of one 80 x 25 screen, so that a
// picture can be edited and reviewed like any other text:
//
//   # comment (only outside the two grids)
//   attr w 112          the letter w stands for attribute 112
//   characters          the next 25 lines are the character rows (UTF-8;
//                       shorter rows are filled with blanks)
//   colours             the next 25 lines are rows of attribute letters;
//                       a shorter row repeats its last letter to column 80
//
// The screen image file of the installation is a 7-byte header (253, two
// ignored words, the data length 4000) followed by the 2000 cells row by
// row as character, attribute.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace installtools {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenCells = kScreenRows * kScreenColumns;
inline constexpr std::size_t kImageFileSize = 7 + 2 * kScreenCells;

struct ScreenCells {
  std::array<std::uint8_t, kScreenCells> ch{};
  std::array<std::uint8_t, kScreenCells> attr{};
  std::uint8_t CharAt(int row, int col) const { return ch[Index(row, col)]; }
  std::uint8_t AttrAt(int row, int col) const { return attr[Index(row, col)]; }
  static std::size_t Index(int row, int col) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (col - 1));
  }
};

// Parses a screen source; throws SourceError with the source line.
ScreenCells ParseScreenSource(std::string_view utf8);
// Writes cells back as a screen source (letters assigned in order of first
// use); byte 0 comes back as a blank.
std::string ScreenSourceFrom(const ScreenCells& cells);

// The bytes of a screen image file, and back.  ScreenFromImage throws
// SourceError when the bytes are not a well-formed image file.
std::string ImageFileBytes(const ScreenCells& cells);
ScreenCells ScreenFromImage(std::string_view bytes);

}  // namespace installtools
