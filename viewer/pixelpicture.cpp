/*
 * Builds one string of terminal output that clears the screen, moves the cursor to a cell and
 * draws the picture from there. AreaOf settles the cell size first; its result goes to either
 * renderer, which lets PlacePicture choose size and position and ScalePixels resize. An empty
 * string means nothing was drawn, and the caller has to show the screen another way.
 */
#include "viewer/pixelpicture.h"

#include <algorithm>

#include "viewer/kitty.h"
#include "viewer/placement.h"
#include "viewer/sixel.h"

namespace viewer {

namespace {

constexpr int kDefaultCellWidth = 8, kDefaultCellHeight = 16;

// Black, cleared, the cursor on the picture's first cell.
std::string ClearedAt(const Placement& p) {
  return "\033[0;40m\033[2J\033[" + std::to_string(p.row) + ";" + std::to_string(p.column) + "H";
}

}  // namespace

PixelArea AreaOf(int rows, int cols, int pixelWidth, int pixelHeight, const TerminalAnswers& answers) {
  PixelArea a{rows, cols, kDefaultCellWidth, kDefaultCellHeight};
  if (rows <= 0 || cols <= 0) return a;
  if (pixelWidth <= 0 || pixelHeight <= 0) {
    pixelWidth = answers.textWidth;
    pixelHeight = answers.textHeight;
  }
  if (pixelWidth <= 0 || pixelHeight <= 0) {
    pixelWidth = answers.graphicsWidth;
    pixelHeight = answers.graphicsHeight;
  }
  // With fewer pixels than columns or rows a division would give a cell size of 0, so the default
  // stays. 1290 pixels over 80 columns give 16, the remainder dropped.
  if (pixelWidth >= cols && pixelHeight >= rows) {
    a.cellWidth = pixelWidth / cols;
    a.cellHeight = pixelHeight / rows;
  }
  return a;
}

std::string RenderSixelScreen(const RgbImage& screen, const PixelArea& area, const TerminalAnswers& answers) {
  int width = area.cols * area.cellWidth, height = (area.rows - 1) * area.cellHeight;
  if (answers.graphicsWidth > 0 && answers.graphicsHeight > 0) {
    width = std::min(width, answers.graphicsWidth);
    height = std::min(height, answers.graphicsHeight);
  }
  const Placement p = PlacePicture(screen.width, screen.height, width, height, area.cellWidth, area.cellHeight);
  // A terminal of one row leaves a height of 0, which comes back as width 0.
  if (p.width <= 0) return {};
  std::optional<IndexedImage> indexed = IndexColours(screen);
  if (!indexed) return {};
  if (answers.colourRegisters > 0 && static_cast<std::size_t>(answers.colourRegisters) < indexed->palette.size())
    return {};
  // Scaling after indexing moves one byte a pixel instead of three, and copying nearest pixels
  // adds no new colour numbers.
  indexed->index = ScalePixels(indexed->index, screen.width, screen.height, 1, p.width, p.height);
  indexed->width = p.width;
  indexed->height = p.height;
  return ClearedAt(p) + EncodeSixel(*indexed, p.offsetX, p.offsetY);
}

std::string RenderKittyScreen(const RgbImage& screen, const PixelArea& area) {
  const Placement p = PlacePicture(screen.width, screen.height, area.cols * area.cellWidth,
                                   area.rows * area.cellHeight, area.cellWidth, area.cellHeight);
  if (p.width <= 0) return {};
  RgbImage scaled{p.width, p.height, ScalePixels(screen.rgb, screen.width, screen.height, 3, p.width, p.height)};
  return ClearedAt(p) + KittyPicture(scaled, p.offsetX, p.offsetY);
}

}  // namespace viewer
