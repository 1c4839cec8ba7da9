// PCXHEADR: the header of a PCX picture, the display kind it asks for and
// the palette it brings.
#pragma once
#include <array>
#include <cstdint>

#include "viewer/vga.h"

namespace viewer {

inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kHeaderBufferBytes = 836;  // 68 header bytes and a 256-colour palette
inline constexpr int kHeaderPartBytes = 68;
inline constexpr int kEndPaletteBytes = 768;

// The display kinds.
enum DisplayKind : int {
  kKindUndecided = 0,
  kKindHercules = 2,   // 720 pixels wide, not visible on the VGA
  kKindCga4 = 4,       // 320 x 200, 4 colours
  kKindEga16 = 5,      // 640 x 350, 16 colours
  kKindCga2 = 6,       // 640 x 200, 2 colours
  kKindVga16 = 8,      // 640 x 480, 16 colours
  kKindVga256 = 9,     // 320 x 200, 256 colours
};

// The header buffer: bytes 0 .. 67 are the first 68 bytes of the file,
// bytes 68 .. 835 the 256-colour palette from the end of the file (only for
// pictures of 8 bits per pixel).
struct PcxHeader {
  std::array<std::uint8_t, kHeaderBufferBytes> buffer{};

  int Manufacturer() const { return buffer[0]; }
  int Version() const { return buffer[1]; }
  int Encoding() const { return buffer[2]; }
  int BitsPerPixel() const { return buffer[3]; }
  int Xmin() const { return Word(4); }
  int Ymin() const { return Word(6); }
  int Xmax() const { return Word(8); }
  int Ymax() const { return Word(10); }
  int HorizontalResolution() const { return Word(12); }
  int VerticalResolution() const { return Word(14); }
  int Planes() const { return buffer[65]; }
  int BytesPerLine() const { return Word(66); }
  // Width and height as the header gives them; zero or less when the
  // minimum lies beyond the maximum.
  int Width() const { return Xmax() - Xmin() + 1; }
  int Height() const { return Ymax() - Ymin() + 1; }
  // Red, green, blue of entry c of the 16-colour header palette.
  std::uint8_t HeaderPalette(int entry, int channel) const {
    return buffer[static_cast<std::size_t>(16 + 3 * entry + channel)];
  }
  std::uint8_t EndPalette(int entry, int channel) const {
    return buffer[static_cast<std::size_t>(kHeaderPartBytes + 3 * entry + channel)];
  }

 private:
  int Word(int offset) const {
    return buffer[static_cast<std::size_t>(offset)] | (buffer[static_cast<std::size_t>(offset + 1)] << 8);
  }
};

// The display kind, decided from sizes, resolutions, planes and bits per
// pixel in the viewer's fixed order.
DisplayKind DecideDisplayKind(const PcxHeader& header);

// Sets the screen for a kind: kinds 4, 5, 6 and 9 switch to their mode,
// kind 2 programs the Hercules card, kind 8 keeps the 640 x 480 screen.
void SetScreenForKind(VgaCard& card, DisplayKind kind);

// The 6-bit EGA colour value of a header palette entry (kind 5).
std::uint8_t EgaColourValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Loads the palette of the picture into the card, only for versions 2 and
// 5: the colour registers of kinds 8 and 9, the palette registers of kind 5.
void LoadPalette(VgaCard& card, const PcxHeader& header, DisplayKind kind);

}  // namespace viewer
