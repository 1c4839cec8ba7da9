// SETVIDEO: the mode switch of the graphics card and the default colours
// each mode starts with.
#include "viewer/setvideo.h"

#include <algorithm>

namespace viewer {

namespace {

using Rgb6 = std::array<std::uint8_t, 3>;

// The colour registers behind the 350- and 480-line modes: the 64 colours
// of an EGA colour value (bits 0-2 blue, green, red at two thirds, bits 3-5
// the same at one third).
Rgb6 EgaColour(int v) {
  auto channel = [v](int primaryBit, int secondaryBit) {
    return static_cast<std::uint8_t>(((v >> primaryBit) & 1) * 42 + ((v >> secondaryBit) & 1) * 21);
  };
  return {channel(2, 5), channel(1, 4), channel(0, 3)};
}

// The colour registers behind the 200-line modes: a colour monitor of
// eight colours with an intensity bit (bit 4); colour 6 is brown.
Rgb6 CgaColour(int v) {
  int intensity = (v >> 4) & 1;
  int r = (v >> 2) & 1, g = (v >> 1) & 1, b = v & 1;
  Rgb6 c{static_cast<std::uint8_t>(r * 42 + intensity * 21), static_cast<std::uint8_t>(g * 42 + intensity * 21),
         static_cast<std::uint8_t>(b * 42 + intensity * 21)};
  if (r && g && !b && !intensity) c[1] = 21;
  return c;
}

// The 16 standard colours as 6-bit values.
Rgb6 StandardColour(int c) {
  static constexpr int kEgaValue[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  return EgaColour(kEgaValue[c & 15]);
}

// Mode 13h starts with the standard colours, a grey ramp, and nine rings of
// 24 hues (three brightnesses, each in three saturations); the last eight
// registers are black.
void LoadDefault256(VgaCard& card) {
  for (int c = 0; c < 16; ++c) card.colourRegisters[static_cast<std::size_t>(c)] = StandardColour(c);
  for (int i = 0; i < 16; ++i) {
    auto g = static_cast<std::uint8_t>((i * 63 + 7) / 15);
    card.colourRegisters[static_cast<std::size_t>(16 + i)] = {g, g, g};
  }
  static constexpr int kBright[3] = {63, 28, 16};
  static constexpr int kFloorPercent[3] = {0, 50, 72};
  int index = 32;
  for (int b = 0; b < 3; ++b)
    for (int s = 0; s < 3; ++s) {
      int hi = kBright[b], lo = hi * kFloorPercent[s] / 100;
      for (int h = 0; h < 24; ++h) {
        int segment = h / 4, step = h % 4;
        int rising = lo + (hi - lo) * step / 4, falling = hi - (hi - lo) * step / 4;
        int r = lo, g = lo, bl = lo;
        switch (segment) {
          case 0: r = rising, bl = hi; break;   // blue to magenta
          case 1: r = hi, bl = falling; break;  // magenta to red
          case 2: r = hi, g = rising; break;    // red to yellow
          case 3: r = falling, g = hi; break;   // yellow to green
          case 4: g = hi, bl = rising; break;   // green to cyan
          default: g = falling, bl = hi; break; // cyan to blue
        }
        card.colourRegisters[static_cast<std::size_t>(index++)] = {
            static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(bl)};
      }
    }
  for (; index < 256; ++index) card.colourRegisters[static_cast<std::size_t>(index)] = {0, 0, 0};
}


}  // namespace

void SetVideo(VgaCard& card, VideoMode mode) {
  card.mode = mode;
  if (card.memoryWritten) {
    for (auto& p : card.planes) std::fill(p.begin(), p.end(), std::uint8_t{0});
    std::fill(card.hercules.begin(), card.hercules.end(), std::uint8_t{0});
    card.memoryWritten = false;
  }
  for (auto& row : card.text) row.clear();
  for (auto& c : card.colourRegisters) c = {0, 0, 0};
  switch (mode) {
    case VideoMode::kEga640x350x16:
    case VideoMode::kVga640x480x16: {
      static constexpr std::uint8_t kDefault[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
      std::copy(std::begin(kDefault), std::end(kDefault), card.paletteRegisters.begin());
      for (int v = 0; v < 64; ++v) card.colourRegisters[static_cast<std::size_t>(v)] = EgaColour(v);
      break;
    }
    case VideoMode::kCga320x200x4: {
      // Black background and the bright cyan, magenta, white set.
      static constexpr std::uint8_t kDefault[16] = {0x00, 0x13, 0x15, 0x17, 0x02, 0x04, 0x06, 0x07,
                                                    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
      std::copy(std::begin(kDefault), std::end(kDefault), card.paletteRegisters.begin());
      for (int v = 0; v < 64; ++v) card.colourRegisters[static_cast<std::size_t>(v)] = CgaColour(v);
      break;
    }
    case VideoMode::kCga640x200x2: {
      card.paletteRegisters.fill(0x17);
      card.paletteRegisters[0] = 0;
      for (int v = 0; v < 64; ++v) card.colourRegisters[static_cast<std::size_t>(v)] = CgaColour(v);
      break;
    }
    case VideoMode::kVga320x200x256:
      for (int c = 0; c < 16; ++c) card.paletteRegisters[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
      LoadDefault256(card);
      break;
  }
}

void SetHerculesGraphics(VgaCard& card) {
  card.herculesGraphics = true;
  if (card.memoryWritten) std::fill(card.hercules.begin(), card.hercules.end(), std::uint8_t{0});
}

}  // namespace viewer
