/*
 * Fits a picture into a pixel area with integer arithmetic and resamples pixel data to the size
 * found. PlacePicture yields size and position, with width 0 for unusable input; ScalePixels then
 * takes that width and height, and also carries out the line doubling.
 */
#include "viewer/placement.h"

#include <algorithm>
#include <cstring>

namespace viewer {

Placement PlacePicture(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight, int cellWidth,
                       int cellHeight) {
  Placement p;
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth <= 0 || areaHeight <= 0 || cellWidth <= 0 ||
      cellHeight <= 0)
    return p;
  // 640 x 200 passes (640 >= 600) and counts as 640 x 400 from here on; 320 x 200 does not.
  p.lineRepeat = pictureWidth >= 3 * pictureHeight ? 2 : 1;
  const int shownHeight = pictureHeight * p.lineRepeat;
  // The tighter direction decides; 0 means the picture exceeds the area in at least one.
  p.factor = std::min(areaWidth / pictureWidth, areaHeight / shownHeight);
  if (p.factor >= 1) {
    p.width = pictureWidth * p.factor;
    p.height = shownHeight * p.factor;
  } else if (static_cast<long>(pictureWidth) * areaHeight > static_cast<long>(shownHeight) * areaWidth) {
    // The picture is wider in proportion than the area, so the width limits it: 640 x 400 on 320 x
    // 300 becomes 320 x 200.
    p.width = areaWidth;
    p.height = std::max(1, static_cast<int>(static_cast<long>(shownHeight) * areaWidth / pictureWidth));
  } else {
    p.height = areaHeight;
    p.width = std::max(1, static_cast<int>(static_cast<long>(pictureWidth) * areaHeight / shownHeight));
  }
  // A left margin of 100 pixels with cells 8 wide gives column 13 and offset 4.
  const int left = (areaWidth - p.width) / 2, top = (areaHeight - p.height) / 2;
  p.column = 1 + left / cellWidth;
  p.offsetX = left % cellWidth;
  p.row = 1 + top / cellHeight;
  p.offsetY = top % cellHeight;
  return p;
}

std::vector<std::uint8_t> ScalePixels(const std::vector<std::uint8_t>& pixels, int sourceWidth, int sourceHeight,
                                      int bytesPerPixel, int width, int height) {
  if (width == sourceWidth && height == sourceHeight) return pixels;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                static_cast<std::size_t>(bytesPerPixel));
  if (sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return out;
  const std::size_t bpp = static_cast<std::size_t>(bytesPerPixel);
  // Source byte offsets are worked out once for all lines; 4 pixels stretched to 6 take columns 0,
  // 0, 1, 2, 2, 3.
  std::vector<std::size_t> sourceX(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    sourceX[static_cast<std::size_t>(x)] = static_cast<std::size_t>(static_cast<long>(x) * sourceWidth / width) * bpp;
  const std::size_t lineBytes = static_cast<std::size_t>(width) * bpp;
  // No source line is -1, so the first line is always built and the copy below never reads before
  // the buffer.
  int previous = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = static_cast<int>(static_cast<long>(y) * sourceHeight / height);
    std::uint8_t* line = out.data() + static_cast<std::size_t>(y) * lineBytes;
    if (sy == previous) {
      // A repeated source line is the line above once more.
      std::memcpy(line, line - lineBytes, lineBytes);
      continue;
    }
    previous = sy;
    const std::uint8_t* src = pixels.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(sourceWidth) * bpp;
    if (bpp == 1) {
      for (int x = 0; x < width; ++x) line[x] = src[sourceX[static_cast<std::size_t>(x)]];
    } else {
      for (int x = 0; x < width; ++x)
        for (std::size_t b = 0; b < bpp; ++b) line[static_cast<std::size_t>(x) * bpp + b] = src[sourceX[static_cast<std::size_t>(x)] + b];
    }
  }
  return out;
}

}  // namespace viewer
