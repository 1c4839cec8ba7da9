#include "viewer/vga.h"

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

VgaCard::VgaCard() {
  for (auto& p : planes) p.assign(kPlaneBytes, 0);
  hercules.assign(kHerculesBytes, 0);
  SetVideo(*this, VideoMode::kVga640x480x16);
}

void SetVideo(VgaCard& card, VideoMode mode) {
  card.mode = mode;
  for (auto& p : card.planes) std::fill(p.begin(), p.end(), std::uint8_t{0});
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
  std::fill(card.hercules.begin(), card.hercules.end(), std::uint8_t{0});
}

void PrintGraphicsText(VgaCard& card, int row, int column, const std::string& cp437) {
  if (row < 1 || row > kGraphicsTextRows || column < 1 || column > kGraphicsTextColumns) return;
  std::string& line = card.text[static_cast<std::size_t>(row - 1)];
  if (line.size() < kGraphicsTextColumns) line.resize(kGraphicsTextColumns, '\0');
  std::size_t start = static_cast<std::size_t>(column - 1);
  std::size_t count = std::min(cp437.size(), line.size() - start);
  line.replace(start, count, cp437, 0, count);
}

int PixelValue(const VgaCard& card, int x, int y) {
  ModeGeometry g = GeometryOf(card.mode);
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
  switch (card.mode) {
    case VideoMode::kEga640x350x16:
    case VideoMode::kVga640x480x16: {
      std::size_t offset = static_cast<std::size_t>(y * kPlanarLineBytes + x / 8);
      int bit = 7 - (x & 7), value = 0;
      for (int p = 0; p < 4; ++p) value |= ((card.planes[static_cast<std::size_t>(p)][offset] >> bit) & 1) << p;
      return value;
    }
    case VideoMode::kCga320x200x4: {
      int address = (y & 1) * kCgaBankOffset + (y >> 1) * kCgaLineBytes + x / 4;
      return (card.planes[0][static_cast<std::size_t>(address)] >> (6 - 2 * (x & 3))) & 3;
    }
    case VideoMode::kCga640x200x2: {
      int address = (y & 1) * kCgaBankOffset + (y >> 1) * kCgaLineBytes + x / 8;
      return (card.planes[0][static_cast<std::size_t>(address)] >> (7 - (x & 7))) & 1;
    }
    case VideoMode::kVga320x200x256: {
      int address = y * 320 + x;
      return card.planes[static_cast<std::size_t>(address & 3)][static_cast<std::size_t>(address >> 2)];
    }
  }
  return 0;
}

std::uint8_t Scale6To8(int value6) {
  value6 &= 63;
  return static_cast<std::uint8_t>((value6 * 255 + 31) / 63);
}

void VisibleRows(const VgaCard& card, int firstRow, int rowCount, std::uint8_t* out) {
  ModeGeometry g = GeometryOf(card.mode);
  if (firstRow < 0) firstRow = 0;
  if (rowCount > g.height - firstRow) rowCount = g.height - firstRow;
  if (rowCount <= 0) return;
  // Each colour number's final colour, worked out once.
  const bool direct = card.mode == VideoMode::kVga320x200x256;
  std::array<std::array<std::uint8_t, 3>, 256> lookup{};
  for (int v = 0; v < 256; ++v) {
    int reg = direct ? v : card.paletteRegisters[static_cast<std::size_t>(v & 15)] & 63;
    const auto& c = card.colourRegisters[static_cast<std::size_t>(reg)];
    lookup[static_cast<std::size_t>(v)] = {Scale6To8(c[0]), Scale6To8(c[1]), Scale6To8(c[2])};
  }
  std::uint8_t* dst = out;
  auto put = [&dst, &lookup](int value) {
    const auto& c = lookup[static_cast<std::size_t>(value)];
    dst[0] = c[0];
    dst[1] = c[1];
    dst[2] = c[2];
    dst += 3;
  };
  if (IsPlanar(card.mode)) {
    // Eight pixels from the same byte of the four planes at a time: each
    // plane byte spread to one bit in each of eight nibbles, leftmost
    // pixel in the lowest nibble.
    static const std::array<std::uint32_t, 256> kSpread = [] {
      std::array<std::uint32_t, 256> t{};
      for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k)
          if (b & (0x80 >> k)) t[static_cast<std::size_t>(b)] |= 1u << (4 * k);
      return t;
    }();
    const std::uint8_t *p0 = card.planes[0].data(), *p1 = card.planes[1].data(), *p2 = card.planes[2].data(),
                       *p3 = card.planes[3].data();
    const int end = (firstRow + rowCount) * kPlanarLineBytes;
    for (int offset = firstRow * kPlanarLineBytes; offset < end; ++offset) {
      std::uint32_t word = kSpread[p0[offset]] | (kSpread[p1[offset]] << 1) | (kSpread[p2[offset]] << 2) |
                           (kSpread[p3[offset]] << 3);
      for (int k = 0; k < 8; ++k, word >>= 4) put(static_cast<int>(word & 15));
    }
  } else {
    for (int y = firstRow; y < firstRow + rowCount; ++y)
      for (int x = 0; x < g.width; ++x) put(PixelValue(card, x, y));
  }
}

RgbImage VisibleImage(const VgaCard& card) {
  ModeGeometry g = GeometryOf(card.mode);
  RgbImage out{g.width, g.height, {}};
  out.rgb.resize(static_cast<std::size_t>(3 * g.width * g.height));
  VisibleRows(card, 0, g.height, out.rgb.data());
  return out;
}

std::string PpmHeader(const RgbImage& image) {
  return "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
}

std::string PpmBytes(const RgbImage& image) {
  std::string out = PpmHeader(image);
  out.append(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
  return out;
}

}  // namespace viewer
