// Picture sources: what the drawing commands paint and how a faulty source
// is reported.
#include <gtest/gtest.h>

#include "viewer/picsource.h"

namespace {

using namespace viewer;

const char kFont[] =
    "// two glyphs\n"
    "glyph I\n#\n#\n\n"
    "glyph Ü\n#.#\n...\n#.#\n\n"
    "glyph space\n.\n.\n.\n";

// The callback stands in for the file system and knows one name, font.txt; returning false for
// others is what brings up the "cannot read the font" fault below.
SourceResult Draw(const std::string& source) {
  return DrawPictureSource(source, [](const std::string& name, std::string& out) {
    if (name != "font.txt") return false;
    out = kFont;
    return true;
  });
}

// The picture as rows of colour digits.
std::vector<std::string> Rows(const PcxPicture& p) {
  std::vector<std::string> rows;
  for (int y = 0; y < p.height; ++y) {
    std::string r;
    // One digit a pixel, so the painting cases keep to colours 0 to 9; a higher index would give a
    // character that is no digit.
    for (int x = 0; x < p.width; ++x) r.push_back(static_cast<char>('0' + p.pixels[static_cast<std::size_t>(y * p.width + x)]));
    rows.push_back(r);
  }
  return rows;
}

TEST(PictureSource, CommandsPaintTheirPixels) {
  struct Case {
    const char* what;
    std::string commands;
    // For the polygon, row 0 is sampled at y = 0.5, where the slanted edge stands at x = 5.25: the
    // centres 0.5 to 4.5 lie inside, five pixels. Row 1 ends at 3.75 and gets four.
    std::vector<std::string> rows;  // 6 x 4 picture
  } cases[] = {
      {"a rectangle, clipped at the edge", "rect 4 1 5 2 3", {"000000", "000033", "000033", "000000"}},
      {"a frame", "frame 0 0 6 4 1 2", {"222222", "200002", "200002", "222222"}},
      {"a horizontal line", "line 1 2 4 2 1 5", {"000000", "000000", "055550", "000000"}},
      {"a filled polygon, over the pixel centres", "polygon 7 0 0 6 0 0 4", {"777770", "777700", "770000", "700000"}},
      {"a disc", "disc 2 3 1 9", {"000000", "000000", "099900", "099900"}},
      {"a ring", "ring 3 2 2 1 8", {"008880", "080008", "080008", "080008"}},
      {"a gradient through the colours between", "gradient 0 0 6 4 1 4", {"111111", "222222", "333333", "444444"}},
      {"text, scaled, the glyphs one pixel apart", "font font.txt\ntext 0 0 1 1 IÜI", {"101010", "100000", "001010", "000000"}},
      {"text centred on a column", "font font.txt\nctext 3 1 2 6 I", {"000000", "006600", "006600", "006600"}},
  };
  for (const auto& c : cases) {
    SourceResult r = Draw("picture 6 4 planes 4\n" + c.commands + "\n");
    ASSERT_TRUE(r.ok) << c.what << ": " << r.error;
    EXPECT_EQ(Rows(r.picture), c.rows) << c.what;
  }
}

TEST(PictureSource, HeaderFieldsAndPalette) {
  SourceResult r = Draw(
      "# a comment\n"
      "picture 320 200 packed 8\n"
      "version 3\n"
      "resolution 640 480\n"
      "colour 5 1 2 3\n"
      "colour 200 250 251 252\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.picture.bitsPerPixel, 8);
  EXPECT_EQ(r.picture.planes, 1);
  EXPECT_EQ(r.picture.version, 3);
  EXPECT_EQ(r.picture.horizontalResolution, 640);
  EXPECT_EQ(r.picture.verticalResolution, 480);
  EXPECT_EQ(r.picture.headerPalette[5], (Rgb8{1, 2, 3}));
  // Index 200 lies beyond the 16 header entries, so only the end palette can hold it.
  EXPECT_EQ(r.picture.endPalette[200], (Rgb8{250, 251, 252}));
}

TEST(PictureSource, FaultsNameTheirLine) {
  struct Case {
    std::string source;
    std::string error;
  } cases[] = {
      {"", "no picture line"},
      {"fill 1\n", "line 1: the picture line comes first"},
      {"picture 10 10 planes 5\n", "line 1: planes 1..4 or packed 1, 2, 8"},
      {"picture 0 10 planes 4\n", "line 1: picture W H planes N | packed B"},
      {"picture 10 10 planes 4\n\nfill 16\n", "line 3: fill C"},
      {"picture 10 10 packed 2\nrect 0 0 5 5 4\n", "line 2: rect X Y W H C"},
      {"picture 10 10 planes 4\nline 0 0 5 x 1 1\n", "line 2: line X0 Y0 X1 Y1 T C"},
      {"picture 10 10 planes 4\npolygon 1 0 0 5 5\n", "line 2: polygon C X0 Y0 X1 Y1 X2 Y2 ..."},
      {"picture 10 10 planes 4\ncolour 1 0 0 256\n", "line 2: colour values 0..255"},
      {"picture 10 10 planes 4\ncircle 1 1 1 1\n", "line 2: unknown command circle"},
      {"picture 10 10 planes 4\nfont missing.txt\n", "line 2: cannot read the font missing.txt"},
      {"picture 10 10 planes 4\nfont font.txt\ntext 0 0 1 1 IX\n", "line 3: the font has no glyph for a character of the text"},
  };
  for (const auto& c : cases) {
    SourceResult r = Draw(c.source);
    EXPECT_FALSE(r.ok) << c.source;
    EXPECT_EQ(r.error, c.error) << c.source;
  }
}

// Lines are counted within the font text itself. A row before the first glyph line gets the same
// message as a row with a wrong character.
TEST(PictureSource, FontFaults) {
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"glyph AB\n#\n", "line 1: one character after glyph"},
      {"#.#\n", "line 1: glyph rows are made of # and ."},
      {"glyph A\n#.#\n##\n", "line 3: rows of a glyph differ in width"},
      {"glyph A\n#x#\n", "line 2: glyph rows are made of # and ."},
  };
  for (const auto& c : cases) {
    Font font;
    std::string error;
    EXPECT_FALSE(ParseFont(c.text, font, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
