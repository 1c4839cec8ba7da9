/*
 * Holds the card's memory set-up and turns what it stores into RGB pictures. PixelValue spells out
 * the layout of each mode one pixel at a time. VisibleRows has faster loops for the planar and
 * 256-colour modes and falls back on PixelValue for the CGA modes, so a change of layout must be
 * made in both. VisibleImage and the PPM functions build on these rows. Colours are looked up
 * during conversion, so a changed register shows in the next picture without any write to the
 * planes.
 */
#include "viewer/vga.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "viewer/setvideo.h"

namespace viewer {

void* MapZeroedPages(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap reports failure as MAP_FAILED, not null. It becomes bad_alloc, which is what a vector's
  // allocator is expected to throw.
  if (p == MAP_FAILED) throw std::bad_alloc();
  return p;
}

void UnmapPages(void* pages, std::size_t bytes) { ::munmap(pages, bytes); }

VgaCard::VgaCard() {
  // Resizing goes through the allocator's empty construct, so the fresh pages are not touched
  // here.
  for (auto& p : planes) p.resize(kPlaneBytes);
  hercules.resize(kHerculesBytes);
  SetVideo(*this, VideoMode::kVga640x480x16);
}

void PrintGraphicsText(VgaCard& card, int row, int column, const std::string& cp437) {
  if (row < 1 || row > kGraphicsTextRows || column < 1 || column > kGraphicsTextColumns) return;
  std::string& line = card.text[static_cast<std::size_t>(row - 1)];
  // The first write to a row fills it up with NUL to 80 cells, so start lies inside the line and
  // unwritten cells remain recognisable.
  if (line.size() < kGraphicsTextColumns) line.resize(kGraphicsTextColumns, '\0');
  std::size_t start = static_cast<std::size_t>(column - 1);
  std::size_t count = std::min(cp437.size(), line.size() - start);
  // As many characters are replaced as are inserted, which keeps the line's length. Five
  // characters at column 79 give start 78 and count 2, so three are cut off.
  line.replace(start, count, cp437, 0, count);
}

int PixelValue(const VgaCard& card, int x, int y) {
  ModeGeometry g = GeometryOf(card.mode);
  if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
  switch (card.mode) {
    case VideoMode::kEga640x350x16:
    case VideoMode::kVga640x480x16: {
      std::size_t offset = static_cast<std::size_t>(y * kPlanarLineBytes + x / 8);
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, bit 5. Plane p supplies bit p
      // of the colour number.
      int bit = 7 - (x & 7), value = 0;
      for (int p = 0; p < 4; ++p) value |= ((card.planes[static_cast<std::size_t>(p)][offset] >> bit) & 1) << p;
      return value;
    }
    case VideoMode::kCga320x200x4: {
      // Odd lines lie in the second bank. Pixel (5, 3) is at 8192 + 80 + 1 = 8273, and its two
      // bits are shifted down by 4.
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
  // Adding 31, half the divisor, rounds to nearest: 32 gives 8191 / 63 = 130.
  return static_cast<std::uint8_t>((value6 * 255 + 31) / 63);
}

void VisibleRows(const VgaCard& card, int firstRow, int rowCount, std::uint8_t* out) {
  ModeGeometry g = GeometryOf(card.mode);
  if (firstRow < 0) firstRow = 0;
  // Rows past the bottom are dropped and their part of out is left unwritten.
  if (rowCount > g.height - firstRow) rowCount = g.height - firstRow;
  if (rowCount <= 0) return;
  // Each colour number's final colour, worked out once, with a spare fourth
  // byte: a pixel goes down as one 4-byte store, its spare byte overwritten
  // by the next pixel.  A row is built in a buffer with room for the last
  // spare byte and copied out whole.
  const bool direct = card.mode == VideoMode::kVga320x200x256;
  std::array<std::array<std::uint8_t, 4>, 256> lookup{};
  for (int v = 0; v < 256; ++v) {
    // The 256-colour mode indexes the colour registers directly. The others go through one of 16
    // palette registers, which reaches only the first 64 colour registers.
    int reg = direct ? v : card.paletteRegisters[static_cast<std::size_t>(v & 15)] & 63;
    const auto& c = card.colourRegisters[static_cast<std::size_t>(reg)];
    lookup[static_cast<std::size_t>(v)] = {Scale6To8(c[0]), Scale6To8(c[1]), Scale6To8(c[2]), 0};
  }
  constexpr int kWidestMode = 640;
  std::array<std::uint8_t, 3 * kWidestMode + 1> row;
  std::uint8_t* dst = row.data();
  auto put = [&dst, &lookup](int value) {
    std::memcpy(dst, lookup[static_cast<std::size_t>(value)].data(), 4);
    dst += 3;
  };
  // Eight pixels from the same byte of the four planes at a time: each
  // plane byte spread to one bit in each of eight nibbles, leftmost pixel
  // in the lowest nibble.
  static const std::array<std::uint32_t, 256> kSpread = [] {
    // Built once, on the first call. Byte 0x81 has its first and last pixels set and becomes
    // 0x10000001.
    std::array<std::uint32_t, 256> t{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k)
        if (b & (0x80 >> k)) t[static_cast<std::size_t>(b)] |= 1u << (4 * k);
    return t;
  }();
  const std::uint8_t *p0 = card.planes[0].data(), *p1 = card.planes[1].data(), *p2 = card.planes[2].data(),
                     *p3 = card.planes[3].data();
  const std::size_t rowBytes = static_cast<std::size_t>(3 * g.width);
  for (int y = firstRow; y < firstRow + rowCount; ++y, out += rowBytes) {
    dst = row.data();
    if (IsPlanar(card.mode)) {
      const int end = (y + 1) * kPlanarLineBytes;
      for (int offset = y * kPlanarLineBytes; offset < end; ++offset) {
        // Shifting plane p's spread bits left by p puts all four bits of a pixel into one nibble,
        // so eight pixels come from four table reads.
        std::uint32_t word = kSpread[p0[offset]] | (kSpread[p1[offset]] << 1) | (kSpread[p2[offset]] << 2) |
                             (kSpread[p3[offset]] << 3);
        for (int k = 0; k < 8; ++k, word >>= 4) put(static_cast<int>(word & 15));
      }
    } else if (direct) {
      // Chain-4: pixel x of a 320-pixel line lies in plane x mod 4.
      const std::size_t base = static_cast<std::size_t>(y * 80);
      // A line is 320 bytes, a multiple of four, so it starts in plane 0 and takes 80 offsets in
      // each plane.
      for (std::size_t i = base; i < base + 80; ++i) {
        put(p0[i]);
        put(p1[i]);
        put(p2[i]);
        put(p3[i]);
      }
    } else {
      for (int x = 0; x < g.width; ++x) put(PixelValue(card, x, y));
    }
    std::memcpy(out, row.data(), rowBytes);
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
  // The length is passed explicitly because pixel bytes may be zero and would end a C string.
  out.append(reinterpret_cast<const char*>(image.rgb.data()), image.rgb.size());
  return out;
}

}  // namespace viewer
