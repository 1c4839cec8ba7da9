// The picture on a character terminal: the card's RGB screen scaled to
// the terminal's cells, two pixels a cell with the upper half block, in
// the colours the terminal has (true colour, the 256-colour palette, or
// the 16 or 8 standard colours), with the text of the graphics screen's
// character grid laid over it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "viewer/vga.h"

namespace viewer {

enum class TerminalColours { k8, k16, k256, kTrueColour };

// The kind of colour of a terminal from the console's colour count (8,
// 16, 256 or console::kTrueColour; fewer than 8 count as 8).
TerminalColours ColoursOf(int colourCount);

// The standard colour (0 .. count - 1, in the terminal's numbering: 0
// black, 1 red, 2 green, 3 brown, 4 blue, 5 magenta, 6 cyan, 7 grey, then
// the bright ones) nearest to an RGB colour; count is 8 or 16.  With 8
// a bright colour gives its base colour, as on the text screen.
int NearestStandard(std::uint8_t r, std::uint8_t g, std::uint8_t b, int count);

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
