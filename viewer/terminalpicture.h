// The picture on a character terminal: the card's RGB screen scaled to
// the terminal's cells, two pixels a cell with the upper half block, in
// true colour or in the 256-colour palette, with the text of the graphics
// screen's character grid laid over it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "viewer/vga.h"

namespace viewer {

enum class TerminalColours { k256, kTrueColour };

// True colour when COLORTERM says "truecolor" or "24bit".
TerminalColours ColoursFromEnvironment(const char* colorterm);

// The colour of the 256-colour palette (6 x 6 x 6 cube or grey ramp) that
// lies nearest to an RGB colour.
int Nearest256(std::uint8_t r, std::uint8_t g, std::uint8_t b);
// The RGB value of a colour of that cube or ramp (16 .. 255).
std::array<std::uint8_t, 3> Colour256(int index);

// The picture scaled to rows x 2 * cols pixels, each the average of the
// screen pixels it covers.
RgbImage ScaleToCells(const RgbImage& screen, int rows, int cols);

// The escape sequences that draw the whole terminal of rows x cols cells:
// the picture, then the characters of the text grid (CP437, 30 rows of
// 80, placed at the cells that cover their part of the screen).
std::string RenderTerminalPicture(const RgbImage& screen, const std::array<std::string, kGraphicsTextRows>& text,
                                  int rows, int cols, TerminalColours colours);

}  // namespace viewer
