/*
 * Interprets a small drawing language, one command per line, and paints a picture of colour
 * numbers. DrawPictureSource splits a line into words, checks the numbers and colours and calls
 * the matching Canvas method, which writes into the pixel vector of the result. The picture line
 * has to come before any drawing, since it sizes that vector and creates the canvas; font lines
 * may stand before it. Fonts arrive through the readFile callback and ParseFont and add up in one
 * table. The first bad line ends the work with an error that gives its number.
 */
#include "viewer/picsource.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

namespace viewer {

namespace {

std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the first byte tell how many bytes follow; -1 marks a byte that cannot
    // start a character. Such a byte costs one '?' and decoding resumes at the next byte.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {  // not UTF-8, or cut off
      out.push_back(U'?');
      ++i;
      continue;
    }
    // The mask keeps the payload bits of the first byte, five of them when one byte follows. C3 A4
    // gives 3 * 64 + 36 = 228, the letter ä.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// The text after the first n words of a line.
std::string RestAfter(const std::string& line, int n) {
  // Works on the raw line because Words would lose the spacing inside the text. Fewer than n
  // words, or nothing after them, gives an empty string.
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return {};
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return {};
  }
  pos = line.find_first_not_of(" \t", pos);
  if (pos == std::string::npos) return {};
  std::string rest = line.substr(pos);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.pop_back();
  return rest;
}

bool ToInt(const std::string& s, int& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // Trailing characters as in "12x" are refused, and a number too long for strtol comes back at
  // its limit and fails the range test. The range also keeps sums such as x + w in Rect within an
  // int. out is untouched on failure.
  if (*end != '\0' || v < -100000 || v > 100000) return false;
  out = static_cast<int>(v);
  return true;
}

// Draws into a pixel vector it does not own; the vector must outlive the canvas and keep at least
// w * h elements. Shapes may lie partly or wholly outside, as pixels beyond the edges are dropped.
class Canvas {
 public:
  Canvas(int w, int h, std::vector<std::uint8_t>& px) : w_(w), h_(h), px_(px) {}

  void Put(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = static_cast<std::uint8_t>(c);
  }

  void Rect(int x, int y, int w, int h, int c) {
    // Clipping the loop bounds means a huge rectangle costs no more than the visible pixels. A
    // width or height of zero or less draws nothing.
    for (int yy = std::max(0, y); yy < std::min(h_, y + h); ++yy)
      for (int xx = std::max(0, x); xx < std::min(w_, x + w); ++xx) Put(xx, yy, c);
  }

  // The border grows inwards from the given rectangle: height 10 at y 0 with t 2 puts the lower
  // strip on rows 8 and 9.
  void Frame(int x, int y, int w, int h, int t, int c) {
    Rect(x, y, w, t, c);
    Rect(x, y + h - t, w, t, c);
    Rect(x, y, t, h, c);
    Rect(x + w - t, y, t, h, c);
  }

  // Every pixel whose centre lies within t/2 of the segment.
  void Line(int x0, int y0, int x1, int y1, int t, int c) {
    // Thickness 1 gives a radius of 0.5, so a level line covers exactly one row.
    double r = std::max(0.5, t / 2.0);
    int minX = static_cast<int>(std::floor(std::min(x0, x1) - r)), maxX = static_cast<int>(std::ceil(std::max(x0, x1) + r));
    int minY = static_cast<int>(std::floor(std::min(y0, y1) - r)), maxY = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int y = std::max(0, minY); y <= std::min(h_ - 1, maxY); ++y)
      for (int x = std::max(0, minX); x <= std::min(w_ - 1, maxX); ++x) {
        double px = x - x0, py = y - y0;
        // s is the place on the segment nearest to the pixel, 0 at the start and 1 at the end.
        // Clamping it rounds the ends, and a segment of length zero becomes a dot without a
        // division by zero.
        double s = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
        double ex = px - s * dx, ey = py - s * dy;
        if (ex * ex + ey * ey <= r * r) Put(x, y, c);
      }
  }

  void Ring(int cx, int cy, int r, int t, int c) {
    // The half pixel makes radius 0 a single pixel. Radius 5 with t 1 keeps distances above 4.5
    // and up to 5.5; an inner radius of zero or less leaves no hole.
    double outer = r + 0.5, inner = r + 0.5 - t;
    for (int y = std::max(0, cy - r - 1); y <= std::min(h_ - 1, cy + r + 1); ++y)
      for (int x = std::max(0, cx - r - 1); x <= std::min(w_ - 1, cx + r + 1); ++x) {
        double d2 = double(x - cx) * (x - cx) + double(y - cy) * (y - cy);
        if (d2 <= outer * outer && (inner <= 0 || d2 > inner * inner)) Put(x, y, c);
      }
  }

  // Even-odd fill over the pixel centres.
  void Polygon(const std::vector<std::pair<int, int>>& pts, int c) {
    // These starting values make the row loop empty when there are no points.
    int minY = h_, maxY = -1;
    for (auto& p : pts) minY = std::min(minY, p.second), maxY = std::max(maxY, p.second);
    for (int y = std::max(0, minY); y <= std::min(h_ - 1, maxY); ++y) {
      // Corners have whole coordinates, so a scan line through the pixel centres never meets one.
      // Each edge is crossed at most once, and level edges, which would divide by zero, are never
      // counted.
      double sy = y + 0.5;
      std::vector<double> xs;
      for (std::size_t i = 0; i < pts.size(); ++i) {
        auto a = pts[i], b = pts[(i + 1) % pts.size()];
        if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
          xs.push_back(a.first + (sy - a.second) * (b.first - a.first) / double(b.second - a.second));
      }
      std::sort(xs.begin(), xs.end());
      // Fills between pairs of crossings, so overlapping parts of an outline can leave holes.
      // Crossings at 2.0 and 5.0 fill columns 2, 3 and 4, and shapes that share an edge neither
      // overlap nor leave a gap.
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        for (int x = static_cast<int>(std::ceil(xs[i] - 0.5)); x + 0.5 < xs[i + 1]; ++x) Put(x, y, c);
    }
  }

  void Gradient(int x, int y, int w, int h, int c0, int c1) {
    static constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    int steps = std::abs(c1 - c0), dir = c1 >= c0 ? 1 : -1;
    for (int yy = 0; yy < h; ++yy) {
      // Runs from 0 in the top row to steps in the bottom row; a single row stays at c0 and avoids
      // dividing by zero.
      double pos = h > 1 ? double(yy) * steps / (h - 1) : 0;
      int level = static_cast<int>(pos);
      double frac = pos - level;
      for (int xx = 0; xx < w; ++xx) {
        // Mixes two neighbouring colour numbers by an ordered pattern: a fraction of 0.5 gives 8,
        // which beats the cells 0 .. 7, half of the 16. The pattern is tied to canvas positions,
        // so adjoining gradients line up.
        int l = level + (frac * 16 > kBayer[(y + yy) & 3][(x + xx) & 3] + 0.5 ? 1 : 0);
        if (l > steps) l = steps;
        Put(x + xx, y + yy, c0 + dir * l);
      }
    }
  }

  void Text(const Font& font, int x, int y, int scale, int c, const std::u32string& text) {
    for (char32_t ch : text) {
      auto it = font.find(ch);
      if (it == font.end()) continue;
      const Glyph& g = it->second;
      for (std::size_t r = 0; r < g.rows.size(); ++r)
        for (int col = 0; col < g.width; ++col)
          if (g.rows[r][static_cast<std::size_t>(col)] == '#')
            Rect(x + col * scale, y + static_cast<int>(r) * scale, scale, scale, c);
      // One blank column, scaled like the glyph, separates characters. TextWidth must use the same
      // step or centred text would shift.
      x += (g.width + 1) * scale;
    }
  }

 private:
  int w_, h_;
  std::vector<std::uint8_t>& px_;
};

}  // namespace

// Reads glyphs that each start with a "glyph" line followed by rows of # and . characters. Glyphs
// are added to those already in font, and those read before an error remain there.
bool ParseFont(const std::string& text, Font& font, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  Glyph* current = nullptr;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      // A blank line closes the glyph, so a row after it without a new glyph line is an error.
      current = nullptr;
      continue;
    }
    if (line.compare(0, 2, "//") == 0) continue;
    if (line.compare(0, 6, "glyph ") == 0) {
      std::string name = line.substr(6);
      std::u32string cp = name == "space" ? U" " : DecodeUtf8(name);
      if (cp.size() != 1) {
        error = "line " + std::to_string(lineNo) + ": one character after glyph";
        return false;
      }
      // A glyph defined again starts empty and replaces the earlier one, also when that came from
      // another font file.
      current = &font[cp[0]];
      *current = Glyph{};
      continue;
    }
    if (!current || line.find_first_not_of("#.") != std::string::npos) {
      error = "line " + std::to_string(lineNo) + ": glyph rows are made of # and .";
      return false;
    }
    // The first row fixes the width that all later rows must have, since Text indexes each row up
    // to that width.
    if (current->rows.empty()) current->width = static_cast<int>(line.size());
    if (static_cast<int>(line.size()) != current->width) {
      error = "line " + std::to_string(lineNo) + ": rows of a glyph differ in width";
      return false;
    }
    current->rows.push_back(line);
  }
  return true;
}

int TextWidth(const Font& font, const std::u32string& text) {
  int w = 0;
  for (char32_t ch : text) {
    auto it = font.find(ch);
    if (it != font.end()) w += it->second.width + 1;
  }
  // Drops the gap after the last glyph: widths 5 and 3 give 6 + 4 - 1 = 9.
  return w > 0 ? w - 1 : 0;
}

SourceResult DrawPictureSource(const std::string& text,
                               const std::function<bool(const std::string&, std::string&)>& readFile) {
  SourceResult result;
  PcxPicture& pic = result.picture;
  Font font;
  std::unique_ptr<Canvas> canvas;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  // Returns a copy of the result with the error set; ok is set to true only after the last line
  // has passed.
  auto fail = [&](const std::string& why) {
    result.error = "line " + std::to_string(lineNo) + ": " + why;
    return result;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& cmd = w[0];
    std::vector<int> n;
    // Parses count words starting at word from into n, so n[0] is the first number and not the
    // command. The conditions below call it before they look at n, because after a failure n may
    // be too short.
    auto numbers = [&](std::size_t from, std::size_t count) {
      n.clear();
      if (w.size() < from + count) return false;
      for (std::size_t i = from; i < from + count; ++i) {
        int v;
        if (!ToInt(w[i], v)) return false;
        n.push_back(v);
      }
      return true;
    };
    if (cmd == "picture") {
      if (w.size() != 5 || !numbers(1, 2) || n[0] < 1 || n[1] < 1 || n[0] > 4096 || n[1] > 4096)
        return fail("picture W H planes N | packed B");
      pic.width = n[0];
      pic.height = n[1];
      int count;
      if (!ToInt(w[4], count)) return fail("picture W H planes N | packed B");
      if (w[3] == "planes" && count >= 1 && count <= 4) {
        pic.planes = count;
        pic.bitsPerPixel = 1;
      } else if (w[3] == "packed" && (count == 1 || count == 2 || count == 8)) {
        pic.planes = 1;
        pic.bitsPerPixel = count;
      } else {
        return fail("planes 1..4 or packed 1, 2, 8");
      }
      // A further picture line wipes what was drawn and needs a new canvas, as the old one keeps
      // the old size. The 4096 limits keep the product at 16777216 or less, well within an int.
      pic.pixels.assign(static_cast<std::size_t>(pic.width * pic.height), 0);
      canvas = std::make_unique<Canvas>(pic.width, pic.height, pic.pixels);
      continue;
    }
    if (cmd == "font") {
      std::string content;
      if (w.size() != 2 || !readFile(w[1], content)) return fail("cannot read the font " + (w.size() > 1 ? w[1] : ""));
      std::string error;
      if (!ParseFont(content, font, error)) return fail(w[1] + " " + error);
      continue;
    }
    if (!canvas) return fail("the picture line comes first");
    // Four planes allow colours 0 .. 15, packed 2 allows 0 .. 3 and packed 8 allows 0 .. 255.
    const int colours = pic.planes > 1 ? 1 << pic.planes : 1 << pic.bitsPerPixel;
    auto colourOk = [&](int c) { return c >= 0 && c < colours; };
    if (cmd == "version") {
      if (!numbers(1, 1) || w.size() != 2 || n[0] < 0 || n[0] > 255) return fail("version V");
      pic.version = n[0];
    } else if (cmd == "resolution") {
      if (!numbers(1, 2) || w.size() != 3 || n[0] < 0 || n[1] < 0 || n[0] > 65535 || n[1] > 65535)
        return fail("resolution H V");
      pic.horizontalResolution = n[0];
      pic.verticalResolution = n[1];
    } else if (cmd == "colour") {
      if (!numbers(1, 4) || w.size() != 5 || n[0] < 0 || n[0] > 255) return fail("colour C R G B");
      for (int i = 1; i < 4; ++i)
        if (n[static_cast<std::size_t>(i)] < 0 || n[static_cast<std::size_t>(i)] > 255) return fail("colour values 0..255");
      Rgb8 rgb{static_cast<std::uint8_t>(n[1]), static_cast<std::uint8_t>(n[2]), static_cast<std::uint8_t>(n[3])};
      // The first 16 colours go into both palettes, because EncodePcx writes the header palette
      // for each picture and the end palette only for packed 8.
      if (n[0] < 16) pic.headerPalette[static_cast<std::size_t>(n[0])] = rgb;
      pic.endPalette[static_cast<std::size_t>(n[0])] = rgb;
    } else if (cmd == "fill") {
      if (!numbers(1, 1) || w.size() != 2 || !colourOk(n[0])) return fail("fill C");
      canvas->Rect(0, 0, pic.width, pic.height, n[0]);
    } else if (cmd == "rect") {
      if (!numbers(1, 5) || w.size() != 6 || !colourOk(n[4])) return fail("rect X Y W H C");
      canvas->Rect(n[0], n[1], n[2], n[3], n[4]);
    } else if (cmd == "frame") {
      if (!numbers(1, 6) || w.size() != 7 || !colourOk(n[5]) || n[4] < 1) return fail("frame X Y W H T C");
      canvas->Frame(n[0], n[1], n[2], n[3], n[4], n[5]);
    } else if (cmd == "line") {
      if (!numbers(1, 6) || w.size() != 7 || !colourOk(n[5]) || n[4] < 1) return fail("line X0 Y0 X1 Y1 T C");
      canvas->Line(n[0], n[1], n[2], n[3], n[4], n[5]);
    } else if (cmd == "disc") {
      if (!numbers(1, 4) || w.size() != 5 || !colourOk(n[3]) || n[2] < 0) return fail("disc X Y R C");
      // A thickness of one more than the radius puts the inner radius at -0.5, so the ring is
      // filled.
      canvas->Ring(n[0], n[1], n[2], n[2] + 1, n[3]);
    } else if (cmd == "ring") {
      if (!numbers(1, 5) || w.size() != 6 || !colourOk(n[4]) || n[2] < 0 || n[3] < 1) return fail("ring X Y R T C");
      canvas->Ring(n[0], n[1], n[2], n[3], n[4]);
    } else if (cmd == "polygon") {
      // The command, the colour and the coordinate pairs make an even number of words, and 8 words
      // are the least for three corners.
      if (w.size() < 8 || w.size() % 2 != 0 || !numbers(1, w.size() - 1) || !colourOk(n[0]))
        return fail("polygon C X0 Y0 X1 Y1 X2 Y2 ...");
      std::vector<std::pair<int, int>> pts;
      for (std::size_t i = 1; i + 1 < n.size(); i += 2) pts.push_back({n[i], n[i + 1]});
      canvas->Polygon(pts, n[0]);
    } else if (cmd == "gradient") {
      if (!numbers(1, 6) || w.size() != 7 || !colourOk(n[4]) || !colourOk(n[5])) return fail("gradient X Y W H C0 C1");
      canvas->Gradient(n[0], n[1], n[2], n[3], n[4], n[5]);
    } else if (cmd == "text" || cmd == "ctext") {
      if (!numbers(1, 4) || !colourOk(n[3]) || n[2] < 1) return fail(cmd + " X Y S C TEXT");
      std::u32string t = DecodeUtf8(RestAfter(line, 5));
      if (t.empty()) return fail("no text");
      // Checked before drawing, since Text would skip an unknown character silently.
      for (char32_t ch : t)
        if (!font.count(ch)) return fail("the font has no glyph for a character of the text");
      int x = n[0];
      // Moves the start left by half the scaled width, so X is the middle: width 9 at scale 2
      // moves it by 9 pixels.
      if (cmd == "ctext") x -= TextWidth(font, t) * n[2] / 2;
      canvas->Text(font, x, n[1], n[2], n[3], t);
    } else {
      return fail("unknown command " + cmd);
    }
  }
  // Reached when the source is empty or holds only blank lines, # lines and fonts.
  if (!canvas) {
    result.error = "no picture line";
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace viewer
