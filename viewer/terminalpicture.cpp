/*
 * Turns an RGB screen and its text grid into one string of escape sequences. RenderTerminalPicture
 * averages the screen down to two pixels a cell with ScaleToCells, dithers them for a 256-colour
 * terminal, and writes each cell as an upper half block: the foreground is the top pixel, the
 * background the bottom one. AppendColour chooses the form of each colour sequence and goes
 * through NearestStandard or Nearest256 where the terminal does not take RGB. The text is written
 * last because it replaces cells the picture has already filled.
 */
#include "viewer/terminalpicture.h"

#include <algorithm>
#include <cstdlib>

#include "services/cp437.h"
#include "viewer/decimal.h"

namespace viewer {

namespace {

// The steps are uneven, 95 at first and then 40, so the nearest level is searched for rather than
// computed by division.
constexpr int kCubeLevels[6] = {0, 95, 135, 175, 215, 255};

// Returns the index of the level, not its value. A tie keeps the lower one: 115 is 20 away from
// both 95 and 135 and gives 1.
int NearestLevel(int v) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeLevels[i] - v) < std::abs(kCubeLevels[best] - v)) best = i;
  return best;
}

// The squared distance is enough because results are only compared with each other. Its maximum, 3
// * 255 * 255 = 195075, fits an int easily.
int Distance(int r, int g, int b, const std::array<std::uint8_t, 3>& c) {
  int dr = r - c[0], dg = g - c[1], db = b - c[2];
  return dr * dr + dg * dg + db * db;
}

struct Colour {
  std::uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

// The standard colours as the text screen shows them, in the terminal's
// numbering (the console maps the VGA colours onto these numbers).
constexpr std::uint8_t kStandard[16][3] = {
    {0, 0, 0},     {170, 0, 0},    {0, 170, 0},   {170, 85, 0},  {0, 0, 170},    {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85}, {255, 85, 85}, {85, 255, 85},  {255, 255, 85},
    {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};

// Appends the sequence that sets the foreground (38) or background (48).
void AppendColour(std::string& out, int which, Colour c, TerminalColours colours) {
  out += "\033[";
  if (colours == TerminalColours::k8 || colours == TerminalColours::k16) {
    // 30..37 / 40..47, the bright ones 90..97 / 100..107.
    const int n = NearestStandard(c.r, c.g, c.b, colours == TerminalColours::k8 ? 8 : 16);
    // The base is 30 or 40 for the first eight colours and 90 or 100 for the bright ones, with the
    // low three bits added. Colour 9 gives 38 + 52 + 1 = 91 as foreground and 101 as background.
    AppendNumber(out, (n < 8 ? which - 8 : which + 52) + (n & 7));
    out.push_back('m');
    return;
  }
  AppendNumber(out, which);
  if (colours == TerminalColours::kTrueColour) {
    out += ";2;";
    AppendNumber(out, c.r);
    out.push_back(';');
    AppendNumber(out, c.g);
    out.push_back(';');
    AppendNumber(out, c.b);
  } else {
    out += ";5;";
    AppendNumber(out, Nearest256(c.r, c.g, c.b));
  }
  out.push_back('m');
}

void AppendPosition(std::string& out, int row, int col) {
  out += "\033[";
  AppendNumber(out, row);
  out.push_back(';');
  AppendNumber(out, col);
  out.push_back('H');
}

// The 256-colour cube has steps of about 40 between its levels, so a
// smooth gradient would fall into broad bands.  An ordered (Bayer 4 x 4)
// offset of up to half a step per cell mixes neighbouring levels instead;
// pure colours, at the ends of the scale, stay as they are.
void OrderedDither(RgbImage& cells) {
  static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  for (int y = 0; y < cells.height; ++y)
    for (int x = 0; x < cells.width; ++x) {
      // The factor 2 * n - 15 runs over the odd numbers from -15 to 15, so the offsets balance out
      // over a 4 x 4 block. All three channels of a cell get the same offset.
      const int offset = (2 * kBayer[y & 3][x & 3] - 15) * 20 / 16;  // -18 .. +18
      std::uint8_t* p = cells.rgb.data() + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(cells.width) + static_cast<std::size_t>(x));
      // Without the clamp the cast would wrap: 240 + 18 = 258 would become 2, a dark spot in a
      // bright area.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::clamp(p[c] + offset, 0, 255));
    }
}

}  // namespace

TerminalColours ColoursOf(int colourCount) {
  if (colourCount > 256) return TerminalColours::kTrueColour;
  if (colourCount >= 256) return TerminalColours::k256;
  return colourCount >= 16 ? TerminalColours::k16 : TerminalColours::k8;
}

int NearestStandard(std::uint8_t r, std::uint8_t g, std::uint8_t b, int count) {
  int best = 0, bestDistance = 1 << 30;
  // All 16 colours are compared even when count is 8; the result is folded afterwards. Dark grey
  // (85, 85, 85) finds 8, which becomes 0, black. On a tie the lower number stays.
  for (int i = 0; i < 16; ++i) {
    int d = Distance(r, g, b, {kStandard[i][0], kStandard[i][1], kStandard[i][2]});
    if (d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  // Without the bright colours the bright ones fall onto their base
  // colour, as the console draws them.
  return count >= 16 ? best : best & 7;
}

std::array<std::uint8_t, 3> Colour256(int index) {
  if (index >= 232) {
    auto v = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {v, v, v};
  }
  int i = index - 16;
  // Indexes below 16 have no place in the cube and are treated as 16, black. From 16 on, i is a
  // three-digit number in base 6: index 110 gives i = 94 = 2 * 36 + 3 * 6 + 4, so (135, 175, 215).
  if (i < 0) i = 0;
  return {static_cast<std::uint8_t>(kCubeLevels[i / 36]), static_cast<std::uint8_t>(kCubeLevels[(i / 6) % 6]),
          static_cast<std::uint8_t>(kCubeLevels[i % 6])};
}

int Nearest256(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int cube = 16 + 36 * NearestLevel(r) + 6 * NearestLevel(g) + NearestLevel(b);
  int grey = (r + g + b) / 3;
  // Adding 5 rounds to the nearest ramp step: grey 100 gives 97 / 10 = 9, which is index 241 with
  // value 98. The ramp ends at 238, so lighter greys are held at step 23.
  int greyIndex = grey < 8 ? 0 : (grey - 8 + 5) / 10;
  if (greyIndex > 23) greyIndex = 23;
  greyIndex += 232;
  // The cube wins a tie. For (100, 100, 100) the ramp is closer, with a distance of 12 against 75
  // for the cube's 95.
  return Distance(r, g, b, Colour256(greyIndex)) < Distance(r, g, b, Colour256(cube)) ? greyIndex : cube;
}

RgbImage ScaleToCells(const RgbImage& screen, int rows, int cols) {
  RgbImage out;
  out.width = cols > 0 ? cols : 0;
  out.height = rows > 0 ? 2 * rows : 0;
  out.rgb.assign(static_cast<std::size_t>(3 * out.width * out.height), 0);
  if (screen.width <= 0 || screen.height <= 0) return out;
  for (int y = 0; y < out.height; ++y) {
    // The end of one range is the start of the next, so shrinking neither skips nor repeats a
    // line. From 480 lines to 48, each output line covers ten.
    int y0 = y * screen.height / out.height, y1 = (y + 1) * screen.height / out.height;
    // When enlarging, a range can come out empty: 200 lines to 300 gives 0 to 0 for the first.
    // Widening it to one line keeps n below from being zero.
    if (y1 <= y0) y1 = y0 + 1;
    for (int x = 0; x < out.width; ++x) {
      int x0 = x * screen.width / out.width, x1 = (x + 1) * screen.width / out.width;
      if (x1 <= x0) x1 = x0 + 1;
      long sum[3] = {0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const std::uint8_t* p = screen.rgb.data() + 3 * (static_cast<std::size_t>(sy) * static_cast<std::size_t>(screen.width) + static_cast<std::size_t>(x0));
        for (int sx = x0; sx < x1; ++sx, p += 3) {
          sum[0] += p[0];
          sum[1] += p[1];
          sum[2] += p[2];
        }
      }
      long n = static_cast<long>(y1 - y0) * (x1 - x0);
      std::uint8_t* d = out.rgb.data() + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x));
      // Adding n / 2 rounds the average to the nearest value instead of down.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

std::string RenderTerminalPicture(const RgbImage& screen, const std::array<std::string, kGraphicsTextRows>& text,
                                  int rows, int cols, TerminalColours colours) {
  std::string out;
  if (rows <= 0 || cols <= 0) return out;
  RgbImage cells = ScaleToCells(screen, rows, cols);
  if (colours == TerminalColours::k256) OrderedDither(cells);
  out.reserve(static_cast<std::size_t>(rows * cols) * 12);
  out += "\033[0m";
  auto at = [&](int x, int y) {
    const std::uint8_t* p = cells.rgb.data() + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(x));
    return Colour{p[0], p[1], p[2]};
  };
  // The first cell must set both colours. The zeroed fg and bg equal black, so a black first pixel
  // would otherwise be taken as already set.
  bool haveColours = false;
  Colour fg{}, bg{};
  for (int row = 0; row < rows; ++row) {
    // Each row is positioned explicitly, so the drawing does not depend on how the terminal wraps
    // after the last column. Moving the cursor keeps the colours, so fg and bg stay valid across
    // rows.
    AppendPosition(out, row + 1, 1);
    for (int col = 0; col < cols; ++col) {
      Colour top = at(col, 2 * row), bottom = at(col, 2 * row + 1);
      if (!haveColours || !(top == fg)) AppendColour(out, 38, top, colours);
      if (!haveColours || !(bottom == bg)) AppendColour(out, 48, bottom, colours);
      haveColours = true;
      fg = top;
      bg = bottom;
      out += "\xE2\x96\x80";  // upper half block
    }
  }
  // The text grid: bright white on black, as text on the graphics screen.
  for (int r = 0; r < kGraphicsTextRows; ++r) {
    const std::string& line = text[static_cast<std::size_t>(r)];
    // Several grid rows can share a terminal row: with 24 rows, grid rows 0 and 1 both land on row
    // 1, and the later one overwrites where they overlap.
    int termRow = 1 + r * rows / kGraphicsTextRows;
    std::size_t c = 0;
    while (c < line.size()) {
      // NUL marks a cell never written, where the picture must stay visible. A space is part of a
      // run and draws a black cell.
      if (line[c] == '\0') {
        ++c;
        continue;
      }
      std::size_t end = c;
      while (end < line.size() && line[end] != '\0') ++end;
      // Only the start of a run is scaled; its characters then take one cell each. With 40
      // columns, a run from grid column 20 starts at 11 and has 30 cells left.
      int termCol = 1 + static_cast<int>(c) * cols / kGraphicsTextColumns;
      std::size_t fits = static_cast<std::size_t>(cols - termCol + 1);
      // The cut is made while one byte is still one cell; after the conversion to UTF-8 a
      // character can take several bytes.
      std::string run = line.substr(c, std::min(end - c, fits));
      AppendPosition(out, termRow, termCol);
      // 97 is the bright white of terminals with 16 colours and more.
      out += colours == TerminalColours::k8 ? "\033[0;1;37;40m" : "\033[0;97;40m";
      out += services::Cp437ToUtf8(run, true);
      c = end;
    }
  }
  out += "\033[0m";
  return out;
}

}  // namespace viewer
