// Helpers of the viewer's tests: outside programs run with an argument
// vector, PPM files read back, pictures made for the tests, and the viewer
// run as a whole program in scripted mode.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support.h"
#include "viewer/pcxencode.h"
#include "viewer/vga.h"

namespace viewertest {

// The full path of an installed program, or nothing.
std::optional<std::string> FindProgram(const std::string& name);

// Runs argv (no shell) with stdout written to outFile; returns the exit status.
int RunTool(const std::vector<std::string>& argv, const std::string& outFile);

// Reads a binary PPM (P6, maxval 255); nothing when it is not one.
std::optional<viewer::RgbImage> ParsePpm(const std::string& bytes);
// A raw RGB dump of known size as an image.
viewer::RgbImage RawRgb(const std::string& bytes, int width, int height);
// A binary PPM of an image.
std::string Ppm(const viewer::RgbImage& image);

// Decodes PCX bytes with the viewer's own decoder into a fresh card and
// returns what the card shows.
viewer::RgbImage DecodeOwn(const std::string& pcx);

// A test pattern of colour numbers below `colours`: bands and blocks that
// give long runs, with stretches of noise that give single bytes (many of
// them 192 and above).
std::vector<std::uint8_t> Pattern(int width, int height, int colours, unsigned seed);
// A palette of random colours.
template <std::size_t N>
std::array<viewer::Rgb8, N> RandomPalette(unsigned seed) {
  std::array<viewer::Rgb8, N> out{};
  for (auto& c : out)
    for (auto& v : c) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<std::uint8_t>(seed >> 16);
    }
  return out;
}

// The RGB picture of colour numbers through a palette.
template <std::size_t N>
viewer::RgbImage Colourise(const std::vector<std::uint8_t>& pixels, int width, int height,
                           const std::array<viewer::Rgb8, N>& palette) {
  viewer::RgbImage out{width, height, {}};
  out.rgb.reserve(pixels.size() * 3);
  for (auto p : pixels)
    for (auto v : palette[p]) out.rgb.push_back(v);
  return out;
}

// A picture of that pattern in 16 colours (four planes, header palette)
// or 256 (8 bits a pixel, end palette), in random colours.
viewer::PcxPicture PatternPicture(int width, int height, int colours, unsigned seed);

// A palette as a PPM of one row (the form ppmtopcx -palette reads).
std::string PalettePpm(const std::vector<viewer::Rgb8>& colours);

// The number of pixels that differ between a and b within w x h from the
// top-left corner, and the first of them described.
struct Difference {
  long count = 0;
  std::string first;
};
Difference Compare(const viewer::RgbImage& a, const viewer::RgbImage& b, int w, int h);
// True when every pixel of the image outside w x h is black.
bool BlackOutside(const viewer::RgbImage& image, int w, int h);

// A whole run of savga in scripted mode in dir (or in its folder workDir);
// the key script, screen file and picture file live in dir.
struct ViewerRun {
  int status = -1;
  std::vector<testsupport::ScreenShot> screens;
  std::optional<viewer::RgbImage> picture;  // SAPIENTRON_PICTURE
  std::string errorOutput;
};
ViewerRun RunViewer(const testsupport::TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                    const std::map<std::string, std::string>& env = {}, const std::string& workDir = "");

}  // namespace viewertest
