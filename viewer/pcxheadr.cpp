/*
 * Picks a display kind from the picture's header and prepares the card for it. DecideDisplayKind
 * returns the kind that SetScreenForKind and LoadPalette take, so both should get the same value.
 * The mode change goes through SetVideo or SetHerculesGraphics, while the palette is written
 * straight into the card's registers.
 */
#include "viewer/pcxheadr.h"

#include "viewer/setvideo.h"

namespace viewer {

DisplayKind DecideDisplayKind(const PcxHeader& h) {
  const int width = h.Width(), height = h.Height();
  const int hres = h.HorizontalResolution(), vres = h.VerticalResolution();
  DisplayKind kind = kKindUndecided;
  // The order of the tests matters: a width of 320 wins even when the resolution field says 720.
  if (width == 320 || hres == 320) {
    kind = h.BitsPerPixel() == 8 ? kKindVga256 : kKindCga4;
  } else if (hres == 720 || width == 720) {
    kind = kKindHercules;
  } else if (hres == 640 || width == 640) {
    if (vres == 200 || height == 200)
      kind = kKindCga2;
    else if (vres == 350 || height <= 350)
      kind = kKindEga16;
    else if (vres == 480 || height <= 480)
      kind = kKindVga16;
  }
  // Reached by sizes that fit no screen, such as 640 x 600 with a vertical resolution of 600. The
  // later tests override the plane count.
  if (kind == kKindUndecided) {
    kind = h.Planes() > 1 ? kKindVga16 : kKindCga2;
    if (h.BitsPerPixel() == 2) kind = kKindCga4;
    if (h.BitsPerPixel() == 8) kind = kKindVga256;
  }
  return kind;
}

void SetScreenForKind(VgaCard& card, DisplayKind kind) {
  switch (kind) {
    case kKindCga4: SetVideo(card, VideoMode::kCga320x200x4); break;
    case kKindCga2: SetVideo(card, VideoMode::kCga640x200x2); break;
    case kKindEga16: SetVideo(card, VideoMode::kEga640x350x16); break;
    case kKindVga256: SetVideo(card, VideoMode::kVga320x200x256); break;
    case kKindHercules: SetHerculesGraphics(card); break;
    case kKindVga16:
    case kKindUndecided: break;
  }
}

std::uint8_t EgaColourValue(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Each channel shrinks to 0 .. 3; its low bit goes to 32, 16 or 8 and its high bit to 4, 2 or 1.
  // Brown (170, 85, 0) gives 4 + 16 = 20.
  int r = red / 64, g = green / 64, b = blue / 64;
  int value = 0;
  if (r & 1) value += 32;
  if (r & 2) value += 4;
  if (g & 1) value += 16;
  if (g & 2) value += 2;
  if (b & 1) value += 8;
  if (b & 2) value += 1;
  return static_cast<std::uint8_t>(value);
}

void LoadPalette(VgaCard& card, const PcxHeader& h, DisplayKind kind) {
  if (h.Version() != 2 && h.Version() != 5) return;
  switch (kind) {
    case kKindVga16:
      for (int c = 0; c < 16; ++c) {
        // Maps each colour number to the colour register of the same number, which the inner loop
        // fills. The registers hold 6 bits, so 255 becomes 63.
        card.paletteRegisters[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
        for (int ch = 0; ch < 3; ++ch)
          card.colourRegisters[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)] =
              static_cast<std::uint8_t>(h.HeaderPalette(c, ch) / 4);
      }
      break;
    case kKindEga16:
      for (int c = 0; c < 16; ++c)
        card.paletteRegisters[static_cast<std::size_t>(c)] =
            EgaColourValue(h.HeaderPalette(c, 0), h.HeaderPalette(c, 1), h.HeaderPalette(c, 2));
      break;
    case kKindVga256:
      for (int c = 0; c < 256; ++c)
        for (int ch = 0; ch < 3; ++ch)
          card.colourRegisters[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)] =
              static_cast<std::uint8_t>(h.EndPalette(c, ch) / 4);
      break;
    default: break;
  }
}

}  // namespace viewer
