#include "viewer/sixel.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "viewer/decimal.h"

namespace viewer {

namespace {

// A run of count equal sixel characters; "!count" pays from four on.
char* WriteRun(char* w, char sixel, int count) {
  if (count >= 4) {
    *w++ = '!';
    w = WriteNumber(w, count);
    *w++ = sixel;
  } else {
    while (count-- > 0) *w++ = sixel;
  }
  return w;
}

// Sixel colours are given in percent.
int Percent(std::uint8_t v) { return (v * 100 + 127) / 255; }

}  // namespace

std::optional<IndexedImage> IndexColours(const RgbImage& image) {
  IndexedImage out;
  out.width = image.width;
  out.height = image.height;
  const std::size_t pixels = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
  out.index.resize(pixels);
  // Open addressing over the packed colour; the last colour is kept at
  // hand, since neighbouring pixels mostly share it.
  constexpr std::size_t kSlots = 1024;
  std::array<std::uint32_t, kSlots> keys;
  keys.fill(0xFFFFFFFFu);
  std::array<std::uint8_t, kSlots> numbers{};
  std::uint32_t lastKey = 0xFFFFFFFFu;
  std::uint8_t lastNumber = 0;
  const std::uint8_t* p = image.rgb.data();
  for (std::size_t i = 0; i < pixels; ++i, p += 3) {
    const std::uint32_t key = (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    if (key != lastKey) {
      std::size_t slot = (key * 2654435761u) >> 22;
      while (keys[slot] != key && keys[slot] != 0xFFFFFFFFu) slot = (slot + 1) % kSlots;
      if (keys[slot] != key) {
        if (out.palette.size() == 256) return std::nullopt;
        keys[slot] = key;
        numbers[slot] = static_cast<std::uint8_t>(out.palette.size());
        out.palette.push_back({p[0], p[1], p[2]});
      }
      lastKey = key;
      lastNumber = numbers[slot];
    }
    out.index[i] = lastNumber;
  }
  return out;
}

std::string EncodeSixel(const IndexedImage& image, int left, int top) {
  const int width = left + image.width, height = top + image.height;
  std::string out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) / 3 + 4096);
  // P2 = 1: pixels without a colour stay as they are.  Raster attributes:
  // square pixels, the size of the whole sixel picture.
  out += "\033P0;1;0q\"1;1;";
  AppendNumber(out, width);
  out.push_back(';');
  AppendNumber(out, height);
  for (std::size_t c = 0; c < image.palette.size(); ++c) {
    out.push_back('#');
    AppendNumber(out, static_cast<int>(c));
    out += ";2;";
    AppendNumber(out, Percent(image.palette[c][0]));
    out.push_back(';');
    AppendNumber(out, Percent(image.palette[c][1]));
    out.push_back(';');
    AppendNumber(out, Percent(image.palette[c][2]));
  }
  // One band's six bits for each colour and column, and how far each
  // colour reaches in the band.
  const std::size_t columns = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> bits(256 * columns, 0);
  std::array<int, 256> lastColumn;
  std::vector<int> used;
  used.reserve(256);
  for (int bandTop = 0; bandTop < height; bandTop += 6) {
    lastColumn.fill(-1);
    used.clear();
    for (int r = 0; r < 6; ++r) {
      const int y = bandTop + r - top;
      if (y < 0 || y >= image.height) continue;
      const std::uint8_t* line = image.index.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
      const auto bit = static_cast<std::uint8_t>(1u << r);
      for (int x = 0; x < image.width; ++x) {
        const int c = line[x];
        if (lastColumn[static_cast<std::size_t>(c)] < 0) used.push_back(c);
        const int column = left + x;
        bits[static_cast<std::size_t>(c) * columns + static_cast<std::size_t>(column)] |= bit;
        lastColumn[static_cast<std::size_t>(c)] = std::max(lastColumn[static_cast<std::size_t>(c)], column);
      }
    }
    std::sort(used.begin(), used.end());
    // Each colour's line takes at most "#255", a character a column and
    // "$"; written through a pointer into room made for the whole band.
    std::size_t at = out.size();
    out.resize(at + used.size() * (columns + 6));
    char* w = out.data() + at;
    for (std::size_t u = 0; u < used.size(); ++u) {
      const int c = used[u];
      *w++ = '#';
      w = WriteNumber(w, c);
      std::uint8_t* row = bits.data() + static_cast<std::size_t>(c) * columns;
      const int end = lastColumn[static_cast<std::size_t>(c)] + 1;
      for (int x = 0; x < end;) {
        const std::uint8_t v = row[x];
        int run = x + 1;
        while (run < end && row[run] == v) ++run;
        w = WriteRun(w, static_cast<char>('?' + v), run - x);
        x = run;
      }
      std::memset(row, 0, static_cast<std::size_t>(end));
      // Back to the start of the band for the next colour.
      if (u + 1 < used.size()) *w++ = '$';
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    if (bandTop + 6 < height) out.push_back('-');
  }
  out += "\033\\";
  return out;
}

}  // namespace viewer
