// Feeds random files to the picture decoder: whatever the header says and
// however the data end, drawing stays inside the card's memory and ends.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewer/disppcx2.h"
#include "viewer/placement.h"
#include "viewer/sixel.h"
#include "viewer/terminalpicture.h"
#include "viewer/vga.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  viewer::VgaCard card;
  viewer::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
  viewer::DrawResult result = viewer::DrawPicture(card, source);
  viewer::RgbImage image = viewer::VisibleImage(card);
  if (image.rgb.size() != static_cast<std::size_t>(3 * image.width * image.height)) __builtin_trap();
  if (!result.shown && card.mode != viewer::VideoMode::kVga640x480x16) __builtin_trap();
  // The terminal picture of what was drawn, at a small size.
  std::array<std::string, viewer::kGraphicsTextRows> text{};
  (void)viewer::RenderTerminalPicture(image, text, 3, 5, viewer::TerminalColours::k256);
  // The sixel picture of it, shrunk to fit 97 x 61 pixels behind a margin.
  std::optional<viewer::IndexedImage> indexed = viewer::IndexColours(image);
  if (!indexed) __builtin_trap();  // a card shows at most 256 colours
  const viewer::Placement p = viewer::PlacePicture(image.width, image.height, 97, 61, 7, 13);
  indexed->index = viewer::ScalePixels(indexed->index, image.width, image.height, 1, p.width, p.height);
  indexed->width = p.width;
  indexed->height = p.height;
  const std::string sixel = viewer::EncodeSixel(*indexed, p.offsetX, p.offsetY);
  if (sixel.compare(sixel.size() - 2, 2, "\033\\") != 0) __builtin_trap();
  return 0;
}
