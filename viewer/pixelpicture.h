// The card's screen in real pixels, on terminals that show them: the cell
// size the terminal tells, and the whole drawing for sixel and for the
// kitty graphics protocol (the screen cleared to black, the picture
// scaled and centred by PlacePicture).
#pragma once
#include <string>

#include "viewer/termdetect.h"
#include "viewer/vga.h"

namespace viewer {

struct PixelArea {
  int rows = 0, cols = 0;
  int cellWidth = 0, cellHeight = 0;
};

// The cells' size from the terminal's size in pixels (pixelWidth and
// pixelHeight, 0 when not told), else from its answers (text area, then
// sixel graphics area), else that of a VGA text cell, 8 x 16.
PixelArea AreaOf(int rows, int cols, int pixelWidth, int pixelHeight, const TerminalAnswers& answers);

// Sixel leaves the bottom row free, so that the picture never makes the
// terminal scroll, and stays inside the terminal's sixel graphics area.
// Empty when the terminal has fewer colour registers than the picture
// has colours (it would show wrong colours).
std::string RenderSixelScreen(const RgbImage& screen, const PixelArea& area, const TerminalAnswers& answers);
std::string RenderKittyScreen(const RgbImage& screen, const PixelArea& area);

}  // namespace viewer
