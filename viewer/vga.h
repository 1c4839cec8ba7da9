// The graphics card the viewer draws on: a VGA with its display memory laid
// out as in each graphics mode, the 16 palette registers and the 256 colour
// registers of 6 bits each, plus the memory of a Hercules card for the
// 720-pixel pictures that the VGA never shows.
//
// Every write into display memory is clipped to the visible area of the
// mode, so no header, however absurd, can write past the screen.
#pragma once
#include <array>
#include <cstddef>
#include <new>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

namespace viewer {

// The graphics modes by their mode numbers.
enum class VideoMode : int {
  kCga320x200x4 = 0x04,   // one plane, two interleaved banks, 2 bits a pixel
  kCga640x200x2 = 0x06,   // one plane, two interleaved banks, 1 bit a pixel
  kEga640x350x16 = 0x10,  // four bit planes
  kVga640x480x16 = 0x12,  // four bit planes
  kVga320x200x256 = 0x13, // one byte a pixel
};

struct ModeGeometry {
  int width = 0;
  int height = 0;
};
constexpr ModeGeometry GeometryOf(VideoMode mode) {
  switch (mode) {
    case VideoMode::kCga320x200x4: return {320, 200};
    case VideoMode::kCga640x200x2: return {640, 200};
    case VideoMode::kEga640x350x16: return {640, 350};
    case VideoMode::kVga640x480x16: return {640, 480};
    case VideoMode::kVga320x200x256: return {320, 200};
  }
  return {640, 480};
}
constexpr bool IsPlanar(VideoMode mode) {
  return mode == VideoMode::kEga640x350x16 || mode == VideoMode::kVga640x480x16;
}
constexpr bool IsCga(VideoMode mode) {
  return mode == VideoMode::kCga320x200x4 || mode == VideoMode::kCga640x200x2;
}

// Sizes of the memories and the layouts of the modes.
inline constexpr int kPlaneBytes = 65536;  // each of the four VGA planes
inline constexpr int kPlanarLineBytes = 80;  // 640 pixels of one bit
inline constexpr int kCgaBankOffset = 0x2000;  // odd lines of the CGA modes
inline constexpr int kCgaLineBytes = 80;
inline constexpr int kHerculesBankOffset = 0x2000;  // four banks, line y in bank y mod 4
inline constexpr int kHerculesLineBytes = 90;  // 720 pixels of one bit
inline constexpr int kHerculesLines = 348;
inline constexpr int kHerculesBytes = 0x8000;

// The text grid of the graphics screen: 8 x 16 character cells.
inline constexpr int kGraphicsTextRows = 30;
inline constexpr int kGraphicsTextColumns = 80;

// An RGB picture with 8 bits per channel, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 * width * height bytes
};

// Display memory comes zeroed from the system and is not cleared again by
// hand: a picture touches only the pages it draws on (a viewer that starts
// for every picture need not fault in all 288 KiB of them).  It is mapped
// straight from the system: the heap clears by hand any of it that lies in
// memory the program had been given before.
void* MapZeroedPages(std::size_t bytes);
void UnmapPages(void* pages, std::size_t bytes);

template <class T>
struct ZeroedMemory {
  using value_type = T;
  ZeroedMemory() = default;
  template <class U>
  ZeroedMemory(const ZeroedMemory<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(MapZeroedPages(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { UnmapPages(p, n * sizeof(T)); }
  // The bytes are zero already: value-initialising them writes nothing.
  template <class U>
  void construct(U*) {}
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const ZeroedMemory<U>&) const { return true; }
};
using DisplayMemory = std::vector<std::uint8_t, ZeroedMemory<std::uint8_t>>;

struct VgaCard {
  VideoMode mode = VideoMode::kVga640x480x16;
  // Display memory.  The planar modes use all four planes at offset
  // y * 80 + x / 8; mode 13h spreads its linear bytes over the planes
  // (address a in plane a mod 4 at offset a / 4, as chain-4 does); the CGA
  // modes keep their 16 KiB window in plane 0.
  std::array<DisplayMemory, 4> planes;
  std::array<std::uint8_t, 16> paletteRegisters{};            // 6-bit values
  std::array<std::array<std::uint8_t, 3>, 256> colourRegisters{};  // 6-bit R, G, B
  // The Hercules card beside the VGA and whether it was put into graphics.
  DisplayMemory hercules;
  bool herculesGraphics = false;
  // Whether anything was drawn into the memories since they were last
  // zero: only then does a mode switch clear them.
  bool memoryWritten = false;
  // Characters written on the graphics screen, CP437, 30 rows of 80 (a
  // row is empty until written; cells never written hold NUL).
  std::array<std::string, kGraphicsTextRows> text;

  VgaCard();
};

// Writes a byte of one bit plane in a planar mode at a line and a byte of
// that line; only the bits in bitMask change.  Writes outside the visible
// lines or beyond the 80 bytes of a line are dropped.  The CGA modes put
// line y into bank y mod 2 at (y / 2) * 80; mode 13h takes one byte a
// pixel; the Hercules page puts line y into bank y mod 4 at (y / 4) * 90.
inline void WritePlanar(VgaCard& card, int plane, int line, int byteInLine, std::uint8_t value, std::uint8_t bitMask) {
  if (!IsPlanar(card.mode) || plane < 0 || plane > 3) return;
  if (line < 0 || line >= GeometryOf(card.mode).height || byteInLine < 0 || byteInLine >= kPlanarLineBytes) return;
  auto& cell = card.planes[static_cast<std::size_t>(plane)][static_cast<std::size_t>(line * kPlanarLineBytes + byteInLine)];
  cell = static_cast<std::uint8_t>((cell & ~bitMask) | (value & bitMask));
}

inline void WriteCga(VgaCard& card, int line, int byteInLine, std::uint8_t value) {
  if (!IsCga(card.mode)) return;
  if (line < 0 || line >= GeometryOf(card.mode).height || byteInLine < 0 || byteInLine >= kCgaLineBytes) return;
  int address = (line & 1) * kCgaBankOffset + (line >> 1) * kCgaLineBytes + byteInLine;
  card.planes[0][static_cast<std::size_t>(address)] = value;
}

inline void WriteLinear(VgaCard& card, int line, int column, std::uint8_t value) {
  if (card.mode != VideoMode::kVga320x200x256) return;
  if (line < 0 || line >= 200 || column < 0 || column >= 320) return;
  int address = line * 320 + column;
  card.planes[static_cast<std::size_t>(address & 3)][static_cast<std::size_t>(address >> 2)] = value;
}

inline void WriteHercules(VgaCard& card, int line, int byteInLine, std::uint8_t value) {
  if (!card.herculesGraphics) return;
  if (line < 0 || line >= kHerculesLines || byteInLine < 0 || byteInLine >= kHerculesLineBytes) return;
  int address = (line & 3) * kHerculesBankOffset + (line >> 2) * kHerculesLineBytes + byteInLine;
  card.hercules[static_cast<std::size_t>(address)] = value;
}

// Prints text on the graphics screen's character grid (row, column from 1);
// what does not fit is cut off.
void PrintGraphicsText(VgaCard& card, int row, int column, const std::string& cp437);

// The colour number of a pixel as the mode reads it from memory.
int PixelValue(const VgaCard& card, int x, int y);
// What the card shows: the whole screen of the current mode, each pixel
// through the palette registers (16-colour and CGA modes) and the colour
// registers, each 6-bit value scaled to 8 bits.
RgbImage VisibleImage(const VgaCard& card);
// The same for rowCount rows from firstRow into out (3 bytes a pixel).
void VisibleRows(const VgaCard& card, int firstRow, int rowCount, std::uint8_t* out);
// A 6-bit colour value scaled to 8 bits (0 -> 0, 63 -> 255).
std::uint8_t Scale6To8(int value6);

// The binary PPM (P6) form of an image, and its header alone.
std::string PpmBytes(const RgbImage& image);
std::string PpmHeader(const RgbImage& image);

}  // namespace viewer
