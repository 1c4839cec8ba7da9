// Writes PCX pictures: the project's own encoder, used to build the
// installation's pictures and the test pictures.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

using Rgb8 = std::array<std::uint8_t, 3>;

struct PcxPicture {
  int width = 0;
  int height = 0;
  // Colour numbers, row by row.
  std::vector<std::uint8_t> pixels;
  // The layout: bit planes of 1 bit (planes 1 .. 4), or one plane with
  // bitsPerPixel 1, 2 or 8 packed into the bytes.
  int bitsPerPixel = 1;
  int planes = 4;
  int version = 5;
  // The header palette (16 entries) and, for 8 bits per pixel, the palette
  // at the end of the file.
  std::array<Rgb8, 16> headerPalette{};
  std::array<Rgb8, 256> endPalette{};
  // Resolution fields; 0 means the picture's own width and height.
  int horizontalResolution = 0;
  int verticalResolution = 0;
  int xmin = 0, ymin = 0;
  // Runs may go on across line and plane boundaries (the decoder's rule);
  // off, every plane line is coded on its own as most writers do.
  bool runsAcrossLines = false;
  // The value of the unused bits at the end of each plane line.
  bool padWithOnes = false;
};

// The bytes of one plane line: ceil(width * bitsPerPixel / 8), made even.
int PcxBytesPerLine(const PcxPicture& picture);

// The whole file: header, run-length coded data and, for 8 bits per
// pixel, the byte 12 followed by the 256-colour palette.
std::string EncodePcx(const PcxPicture& picture);

// The 16 standard colours of the 16-colour screens (8-bit values).
const std::array<Rgb8, 16>& StandardPalette();

}  // namespace viewer
