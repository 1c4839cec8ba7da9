// Where a picture of real pixels stands on the terminal: scaled by a whole
// factor to fill the cell area where it fits (shrunk to fit where it does
// not), keeping its aspect, centred; and the scaling itself.
#pragma once
#include <cstdint>
#include <vector>

namespace viewer {

struct Placement {
  int factor = 0;  // the whole scaling factor, 0 when the picture was shrunk
  int lineRepeat = 1;  // each line shown this many times more than a column
  int width = 0, height = 0;  // the scaled picture in pixels
  // Its top-left corner: the cell (from 1) and the pixels inside that cell.
  int row = 1, column = 1;
  int offsetX = 0, offsetY = 0;
};

// A picture of pictureWidth x pictureHeight on an area of areaWidth x
// areaHeight pixels made of cells of cellWidth x cellHeight.  A screen of
// 640 x 200 (the two-colour CGA screen) has pixels more than twice as
// high as wide: as the VGA does, it is shown with every line twice.
Placement PlacePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, int cellWidth,
                       int cellHeight);

// Pixels of bytesPerPixel bytes scaled to width x height by taking the
// nearest source pixel (a whole factor repeats every pixel exactly).
std::vector<std::uint8_t> ScalePixels(const std::vector<std::uint8_t>& pixels, int sourceWidth, int sourceHeight,
                                      int bytesPerPixel, int width, int height);

}  // namespace viewer
