// The sixel form of a picture of at most 256 colours: the colour
// registers straight from its palette, then bands of six pixel rows, each
// colour of a band as one line of sixel characters with runs compressed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "viewer/pcxencode.h"
#include "viewer/vga.h"

namespace viewer {

// A picture as colour numbers into its own palette.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> index;  // width * height colour numbers, row by row
  std::vector<Rgb8> palette;        // at most 256 colours
};

// The distinct colours of an RGB picture as a palette, in the order they
// first appear; nothing when there are more than 256.
std::optional<IndexedImage> IndexColours(const RgbImage& image);

// The whole sixel sequence (DCS ... ST).  The picture stands left pixels
// from the left and top pixels from the top of where the sequence starts;
// the margin is left as it is on the terminal (pixels without a colour
// are transparent).
std::string EncodeSixel(const IndexedImage& image, int left, int top);

}  // namespace viewer
