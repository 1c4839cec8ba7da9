// The viewer's own rules for PCX pictures: the display kind, the palettes,
// the run-length code, the memory layouts, and pictures that do not fit.
#include <gtest/gtest.h>

#include "viewer/disppcx2.h"
#include "viewer/pcxheadr.h"
#include "viewer/vga.h"
#include "viewer_testing.h"

namespace {

using namespace viewer;

// A header written field by field.
struct HeaderFields {
  // The defaults describe a 16-colour picture of 640 x 480: four planes of one bit, 80 bytes a
  // plane line (640 / 8). The maximum coordinates are inclusive, hence 639 and 479. Tests change
  // just the fields they are about.
  int version = 5, encoding = 1, bitsPerPixel = 1;
  int xmin = 0, ymin = 0, xmax = 639, ymax = 479;
  int hres = 640, vres = 480;
  int planes = 4, bytesPerLine = 80;
  std::array<Rgb8, 16> palette = StandardPalette();
};

// Builds the 128 bytes that stand in front of the picture data. Bytes that no field covers stay
// zero, and nothing is checked, so a test can also write sizes that make no sense.
std::string Header(const HeaderFields& f) {
  std::string h(128, '\0');
  // PCX words are stored low byte first: 639 is 0x027F and becomes 7F 02. Values up to 65535 fit.
  auto word = [&h](int at, int v) {
    h[static_cast<std::size_t>(at)] = static_cast<char>(v & 0xFF);
    h[static_cast<std::size_t>(at + 1)] = static_cast<char>((v >> 8) & 0xFF);
  };
  h[0] = 10;
  h[1] = static_cast<char>(f.version);
  h[2] = static_cast<char>(f.encoding);
  h[3] = static_cast<char>(f.bitsPerPixel);
  word(4, f.xmin);
  word(6, f.ymin);
  word(8, f.xmax);
  word(10, f.ymax);
  word(12, f.hres);
  word(14, f.vres);
  // The 16 colours take three bytes each from offset 16, in the order red, green, blue; colour 6
  // begins at 16 + 18 = 34.
  for (int c = 0; c < 16; ++c)
    for (int ch = 0; ch < 3; ++ch) h[static_cast<std::size_t>(16 + 3 * c + ch)] = static_cast<char>(f.palette[static_cast<std::size_t>(c)][static_cast<std::size_t>(ch)]);
  h[65] = static_cast<char>(f.planes);
  word(66, f.bytesPerLine);
  return h;
}

// Takes ints so that values above 127, such as 0xC3, can be written in a list without a cast at
// every use.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The caller owns the card and can look at its memory, mode and visible image after the picture
// has been drawn.
DrawResult Draw(VgaCard& card, const std::string& file) {
  MemorySource source(file);
  return DrawPicture(card, source);
}

// Rows follow each other without gaps, three bytes a pixel: (2, 1) in an image 640 wide starts at
// byte 3 * 642 = 1926. x and y must lie inside the image.
std::array<std::uint8_t, 3> PixelRgb(const RgbImage& img, int x, int y) {
  const std::uint8_t* p = &img.rgb[static_cast<std::size_t>(3 * (y * img.width + x))];
  return {p[0], p[1], p[2]};
}

std::array<std::uint8_t, 3> Rgb(int r, int g, int b) {
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

// ---- Display kind ---------------------------------------------------------------------------

struct KindCase {
  const char* what;
  // Width and height are turned into inclusive maximum coordinates by the test; the two
  // resolutions go into the header as they are and may contradict the size.
  int width, height, hres, vres, planes, bitsPerPixel;
  DisplayKind expected;
};

// Several rows satisfy more than one rule, and the expected kind shows which rule is asked first.
// A 320 x 480 picture with resolution 640 x 480, for example, must come out as CGA because the
// width of 320 is looked at before the resolution.
const KindCase kKindCases[] = {
    {"320 wide with 256 colours", 320, 200, 0, 0, 1, 8, kKindVga256},
    {"320 wide otherwise", 320, 200, 0, 0, 1, 2, kKindCga4},
    {"320 wide before the 640 resolution", 320, 480, 640, 480, 4, 1, kKindCga4},
    {"horizontal resolution 320", 100, 100, 320, 200, 1, 1, kKindCga4},
    {"720 wide", 720, 348, 0, 0, 1, 1, kKindHercules},
    {"horizontal resolution 720", 100, 100, 720, 348, 1, 1, kKindHercules},
    {"640 x 200", 640, 200, 0, 0, 1, 1, kKindCga2},
    {"vertical resolution 200 before the height", 640, 480, 640, 200, 4, 1, kKindCga2},
    {"640 x 350", 640, 350, 0, 0, 4, 1, kKindEga16},
    {"640 and lower than 350", 640, 300, 0, 0, 4, 1, kKindEga16},
    {"640 x 480", 640, 480, 0, 0, 4, 1, kKindVga16},
    {"640 and lower than 480", 640, 400, 0, 0, 4, 1, kKindVga16},
    {"vertical resolution 480 for a taller picture", 640, 600, 640, 480, 4, 1, kKindVga16},
    {"undecided, several planes", 604, 480, 604, 480, 4, 1, kKindVga16},
    {"undecided, one plane", 604, 480, 604, 480, 1, 1, kKindCga2},
    {"undecided, 2 bits a pixel", 604, 480, 604, 480, 1, 2, kKindCga4},
    {"undecided, 8 bits a pixel wins over the planes", 800, 600, 800, 600, 4, 8, kKindVga256},
    {"640 but too tall for every kind", 640, 600, 640, 600, 1, 1, kKindCga2},
};

class DisplayKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(DisplayKindTest, DecidedInTheViewersOrder) {
  const KindCase& c = GetParam();
  HeaderFields f;
  f.xmax = c.width - 1;
  f.ymax = c.height - 1;
  f.hres = c.hres;
  f.vres = c.vres;
  f.planes = c.planes;
  f.bitsPerPixel = c.bitsPerPixel;
  PcxHeader h;
  std::string bytes = Header(f);
  // The decision needs no picture data, so only the leading part of the header is copied into the
  // buffer and no file is drawn.
  std::copy(bytes.begin(), bytes.begin() + kHeaderPartBytes, h.buffer.begin());
  EXPECT_EQ(DecideDisplayKind(h), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Headers, DisplayKindTest, ::testing::ValuesIn(kKindCases));

// ---- Palettes ---------------------------------------------------------------------------------

TEST(Palette, EgaColourValueFromTheHeaderEntry) {
  // Only the top two bits of each channel count. The higher one sets blue 1, green 2 or red 4, the
  // lower one blue 8, green 16 or red 32. For (63, 127, 191) the pairs are 00, 01 and 10, which
  // gives 16 + 1 = 17.
  struct Case {
    int r, g, b, value;
  } cases[] = {
      {0, 0, 0, 0},       {255, 255, 255, 63}, {170, 0, 0, 4},  {85, 0, 0, 32}, {0, 255, 0, 18},
      {0, 0, 128, 1},     {0, 0, 64, 8},       {63, 127, 191, 16 + 1}, {170, 85, 0, 4 + 16},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EgaColourValue(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b)), c.value)
        << c.r << "," << c.g << "," << c.b;
}

// One pixel of colour 6 in the top-left corner of a 16-colour picture.
std::string CornerPixelPicture(int version, int width, int height, Rgb8 colour6) {
  // The resolution is set to the picture's size, so the height alone separates the two kinds used
  // here: 480 lines give VGA and 350 lines EGA.
  HeaderFields f;
  f.version = version;
  f.xmax = width - 1;
  f.ymax = height - 1;
  f.hres = width;
  f.vres = height;
  f.palette[6] = colour6;
  f.bytesPerLine = 1;
  // Planes 1 and 2 carry bits 1 and 2: colour 6.
  return Header(f) + Bytes({0x00, 0x80, 0x80, 0x00});
}

TEST(Palette, LoadedOnlyForVersions2And5) {
  // Chosen so that both ways of loading differ from the standard brown: divided by 4 it gives 50,
  // 25, 0, and its top two bits give 3, 1, 0, shown as 255, 85, 0.
  const Rgb8 own = {200, 100, 3};
  for (int version = 0; version <= 5; ++version) {
    const bool loaded = version == 2 || version == 5;
    {
      // Each picture gets a new card, so colours loaded by an earlier one cannot decide the
      // result.
      VgaCard card;
      Draw(card, CornerPixelPicture(version, 640, 480, own));
      // 640 x 480: the colour register from the header, each byte / 4.
      auto expected = loaded ? Rgb(Scale6To8(50), Scale6To8(25), Scale6To8(0)) : Rgb(170, 85, 0);
      EXPECT_EQ(PixelRgb(VisibleImage(card), 0, 0), expected) << "640 x 480, version " << version;
    }
    {
      VgaCard card;
      Draw(card, CornerPixelPicture(version, 640, 350, own));
      // 640 x 350: the EGA colour value, two bits a channel.
      auto expected = loaded ? Rgb(255, 85, 0) : Rgb(170, 85, 0);
      EXPECT_EQ(PixelRgb(VisibleImage(card), 0, 0), expected) << "640 x 350, version " << version;
    }
  }
  // 640 x 350 with a colour that differs from the standard brown.
  VgaCard card;
  // The top two bits of 90 are 01, so blue shows as 85.
  Draw(card, CornerPixelPicture(5, 640, 350, {255, 0, 90}));
  EXPECT_EQ(PixelRgb(VisibleImage(card), 0, 0), Rgb(255, 0, 85));
  VgaCard old;
  Draw(old, CornerPixelPicture(3, 640, 350, {255, 0, 90}));
  EXPECT_EQ(PixelRgb(VisibleImage(old), 0, 0), Rgb(170, 85, 0));
}

TEST(Palette, TheirOwnColoursFor256FromTheEndOfTheFile) {
  HeaderFields f;
  f.bitsPerPixel = 8;
  f.planes = 1;
  f.xmax = 319;
  f.ymax = 199;
  f.bytesPerLine = 320;
  // 200 is 0xC8 and would be read as a run marker if it stood alone, so it is written as a run of
  // one.
  std::string data = Bytes({0xC3, 7, 0xC1, 200});  // pixels 7, 7, 7, 200
  std::string palette(768, '\0');
  // Palette bytes hold 8 bits a channel and the card 6: 4, 8 and 252 become 1, 2 and 63.
  palette[3 * 7] = 4, palette[3 * 7 + 1] = 8, palette[3 * 7 + 2] = static_cast<char>(252);
  palette[3 * 200 + 1] = static_cast<char>(255);
  // The byte in front of the palette is not looked at.
  std::string file = Header(f) + data + std::string(1, '\0') + palette;
  for (int version : {5, 3}) {
    f.version = version;
    // The new header has the same 128 bytes, so the data and the palette at the end keep their
    // places.
    file.replace(0, 128, Header(f));
    VgaCard card;
    DrawResult r = Draw(card, file);
    ASSERT_EQ(r.kind, kKindVga256);
    RgbImage img = VisibleImage(card);
    ASSERT_EQ(img.width, 320);
    if (version == 5) {
      EXPECT_EQ(PixelRgb(img, 2, 0), Rgb(Scale6To8(1), Scale6To8(2), Scale6To8(63)));
      EXPECT_EQ(PixelRgb(img, 3, 0), Rgb(0, 255, 0));
    } else {
      // Without a palette the screen keeps its standard colours: 7 is light grey.
      EXPECT_EQ(PixelRgb(img, 2, 0), Rgb(170, 170, 170));
    }
  }
}

// ---- Run-length code ----------------------------------------------------------------------------

// A 640 x 480 picture of one plane with the given data; the memory of
// plane 0 after drawing.
std::vector<std::uint8_t> PlaneZeroAfter(const std::string& data, int bytesPerLine = 80, int planes = 1) {
  // In a 640 x 480 picture with one plane and 80 bytes a line, picture lines and screen lines are
  // equally long. Decoded byte i therefore lands at offset i of plane 0, which the run-length
  // tests rely on.
  HeaderFields f;
  f.planes = planes;
  f.bytesPerLine = bytesPerLine;
  VgaCard card;
  Draw(card, Header(f) + data);
  return {card.planes[0].begin(), card.planes[0].end()};
}

// Bytes above 0xC0 are markers whose low six bits are the count: 0xFF & 0x3F is 63. 0xC0 itself
// would be a run of zero and is taken as data. The byte after a marker is always a value, even
// 0xC5, and a marker with no value behind it writes nothing.
TEST(RunLength, ByteValuesAroundTheRunMarker) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<int> expected;  // the first bytes of plane 0
  } cases[] = {
      {"192 is a data byte", Bytes({0xC0, 0x0F}), {0xC0, 0x0F, 0}},
      {"193 repeats once", Bytes({0xC1, 0xAA, 0x01}), {0xAA, 0x01, 0}},
      {"255 repeats 63 times", Bytes({0xFF, 0x55}), std::vector<int>(63, 0x55)},
      {"a run can repeat a marker value", Bytes({0xC2, 0xC5, 0x02}), {0xC5, 0xC5, 0x02}},
      {"the file ends inside a run", Bytes({0xC4}), {0, 0}},
  };
  for (const auto& c : cases) {
    auto plane = PlaneZeroAfter(c.data);
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(plane[i], c.expected[i]) << c.what << ", byte " << i;
  }
}

TEST(RunLength, CodesAtTheEndOfAPieceReadFromTheFileGoOnInTheNext) {
  // The data is read in pieces of 16 KiB: the last byte of the first piece
  // is data byte 16383.  Literal bytes up to the code under test.
  constexpr std::size_t kPiece = 16384;
  // With 16383 literals the marker is the last byte of the first piece and its value the first
  // byte of the second. With 16382 the marker and its value both fit, and only the following
  // literal comes from the next piece.
  struct Case {
    const char* what;
    std::size_t literal;  // literal bytes before the codes
    std::string codes;
    std::vector<int> expected;  // the bytes from there on
  } cases[] = {
      {"a run marker as the last byte", kPiece - 1, Bytes({0xC5, 0x2A, 0x11}), {0x2A, 0x2A, 0x2A, 0x2A, 0x2A, 0x11}},
      {"a literal as the last byte", kPiece - 1, Bytes({0x33, 0xC2, 0x44, 0x12}), {0x33, 0x44, 0x44, 0x12}},
      {"a run filling the last two bytes", kPiece - 2, Bytes({0xC3, 0x55, 0x13}), {0x55, 0x55, 0x55, 0x13}},
  };
  for (const auto& c : cases) {
    std::string data;
    // i % 192 stays below 0xC0, so each byte is a literal and data offsets equal plane offsets up
    // to the codes.
    for (std::size_t i = 0; i < c.literal; ++i) data.push_back(static_cast<char>(i % 192));
    auto plane = PlaneZeroAfter(data + c.codes);
    // The last three literals are checked too, to catch bytes lost or doubled just before the
    // codes.
    for (std::size_t i = c.literal - 3; i < c.literal; ++i) EXPECT_EQ(plane[i], i % 192) << c.what << ", byte " << i;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(plane[c.literal + i], c.expected[i]) << c.what << ", byte " << c.literal + i;
  }
}

TEST(RunLength, RunsGoOnAcrossPlaneAndScanLines) {
  HeaderFields f;
  // A scan line is 2 planes * 2 bytes = 4 bytes, so a run of five must cross from one plane to the
  // next and then into the next line.
  f.planes = 2;
  f.bytesPerLine = 2;
  VgaCard card;
  // Five bytes of FF: plane 0 and plane 1 of line 0, then the first byte of
  // plane 0 of line 1; then a run of three 0F: plane 0 byte 1, plane 1 of line 1.
  Draw(card, Header(f) + Bytes({0xC5, 0xFF, 0xC3, 0x0F}));
  EXPECT_EQ(card.planes[0][0], 0xFF);
  EXPECT_EQ(card.planes[0][1], 0xFF);
  EXPECT_EQ(card.planes[1][0], 0xFF);
  EXPECT_EQ(card.planes[1][1], 0xFF);
  EXPECT_EQ(card.planes[0][80], 0xFF);
  EXPECT_EQ(card.planes[0][81], 0x0F);
  EXPECT_EQ(card.planes[1][80], 0x0F);
  EXPECT_EQ(card.planes[1][81], 0x0F);
  EXPECT_EQ(card.planes[0][2], 0x00) << "bytes of a line past bytes-per-line stay untouched";
}

// ---- Layouts ---------------------------------------------------------------------------------------

TEST(Layout, CgaLinesAlternateBetweenTheTwoBanks) {
  HeaderFields f;
  f.xmax = 319;
  f.ymax = 199;
  f.bitsPerPixel = 2;
  f.planes = 1;
  f.bytesPerLine = 80;
  VgaCard card;
  // Line 0 all 0x1B, line 1 starts with 0xE4, line 2 with 0x40.
  std::string data = Bytes({0xFF, 0x1B, 0xD1, 0x1B, 0xC1, 0xE4, 0xC1, 0x00}) + std::string(78, '\0') + Bytes({0x40});
  ASSERT_EQ(Draw(card, Header(f) + data).kind, kKindCga4);
  EXPECT_EQ(card.planes[0][0], 0x1B);
  EXPECT_EQ(card.planes[0][79], 0x1B);
  EXPECT_EQ(card.planes[0][0x2000], 0xE4);
  EXPECT_EQ(card.planes[0][80], 0x40);
  // Pixels of line 1: 3, 2, 1, 0 -> white, light magenta, light cyan, black.
  RgbImage img = VisibleImage(card);
  // The leftmost pixel sits in the highest two bits: 0xE4 is 11 10 01 00.
  EXPECT_EQ(PixelRgb(img, 0, 1), Rgb(255, 255, 255));
  EXPECT_EQ(PixelRgb(img, 1, 1), Rgb(255, 85, 255));
  EXPECT_EQ(PixelRgb(img, 2, 1), Rgb(85, 255, 255));
  EXPECT_EQ(PixelRgb(img, 3, 1), Rgb(0, 0, 0));
  EXPECT_EQ(PixelRgb(img, 0, 2), Rgb(85, 255, 255));
}

TEST(Layout, HerculesPicturesGoToTheirOwnCardAndLeaveTheScreenBlack) {
  HeaderFields f;
  f.xmax = 719;
  f.ymax = 347;
  f.hres = 720;
  f.vres = 348;
  f.planes = 1;
  f.bytesPerLine = 90;
  std::string data;
  // Each line starts with its number plus one and is filled with zeros to 90 bytes, so the first
  // byte found in memory tells which line was put there.
  for (int y = 0; y < 5; ++y) data += std::string(1, static_cast<char>(0xC1)) + std::string(1, static_cast<char>(y + 1)) + std::string(89, '\0');
  VgaCard card;
  DrawResult r = Draw(card, Header(f) + data);
  ASSERT_EQ(r.kind, kKindHercules);
  EXPECT_EQ(card.hercules[0], 1);
  EXPECT_EQ(card.hercules[0x2000], 2);
  EXPECT_EQ(card.hercules[0x4000], 3);
  EXPECT_EQ(card.hercules[0x6000], 4);
  EXPECT_EQ(card.hercules[90], 5);
  // The visible image is the VGA screen, which stays at 640 x 480 and black because the picture
  // went to the separate Hercules memory.
  RgbImage img = VisibleImage(card);
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  EXPECT_TRUE(viewertest::BlackOutside(img, 0, 0));
}

TEST(Layout, MinimumCoordinatesDoNotMoveThePicture) {
  // 640 x 480 from (0, 100) to (639, 579): lines 0 .. 579 are decoded from
  // the top of the screen.
  HeaderFields f;
  f.ymin = 100;
  f.ymax = 579;
  f.vres = 480;
  f.planes = 1;
  VgaCard card;
  Draw(card, Header(f) + Bytes({0xC1, 0x80}));
  EXPECT_EQ(card.planes[0][0], 0x80);
  // 320 x 200 with 256 colours from line 10: Ymax - Ymin + 1 lines, from the top.
  HeaderFields g;
  g.bitsPerPixel = 8;
  g.planes = 1;
  g.xmax = 319;
  g.ymin = 10;
  g.ymax = 209;
  g.bytesPerLine = 320;
  VgaCard card256;
  std::string data;
  // Even lines start with 2 and odd lines with 1, so a picture moved by an odd number of lines
  // would show the wrong value. Each line has 1 + 319 = 320 bytes.
  for (int y = 0; y < 200; ++y) data += Bytes({0xC1, y % 2 ? 1 : 2}) + std::string(319, '\0');
  Draw(card256, Header(g) + data);
  // Pixel values are compared instead of colours because this file carries no palette behind its
  // data.
  EXPECT_EQ(PixelValue(card256, 0, 0), 2);
  EXPECT_EQ(PixelValue(card256, 0, 199), 1);
}

// ---- Pictures that do not fit, and broken files -------------------------------------------------------

TEST(Clipping, WideLinesDoNotRunIntoTheNextScreenLine) {
  // 800 pixels wide, 100 bytes a plane line: bytes 80 .. 99 lie off the screen.
  HeaderFields f;
  f.xmax = 799;
  f.ymax = 479;
  f.hres = 640;
  f.vres = 480;
  f.planes = 1;
  f.bytesPerLine = 100;
  VgaCard card;
  std::string line0 = std::string(80, '\0') + std::string(20, '\x11');
  std::string line1 = std::string(1, '\x22') + std::string(99, '\0');
  Draw(card, Header(f) + line0 + line1);
  EXPECT_EQ(card.planes[0][80], 0x22) << "line 1 starts where line 1 begins";
  EXPECT_EQ(card.planes[0][81], 0x00);
  EXPECT_EQ(card.planes[0][79], 0x00);
}

TEST(Clipping, TallPicturesStopAtTheLastScreenLine) {
  // 640 x 600 with 4 planes, every line full of colour 15.
  HeaderFields f;
  f.ymax = 599;
  f.vres = 600;
  std::string data;
  // Runs of 63 and 17 make the 80 bytes of one plane line; 0xFF as a value also has to follow a
  // marker.
  for (int y = 0; y < 600; ++y)
    for (int p = 0; p < 4; ++p) data += Bytes({0xFF, 0xFF, 0xD1, 0xFF});
  VgaCard card;
  ASSERT_EQ(Draw(card, Header(f) + data).kind, kKindVga16);
  EXPECT_EQ(PixelValue(card, 639, 479), 15);
  // 480 lines of 80 bytes end at offset 38400, and nothing may be written from there on. The
  // assertion stops at the first wrong byte instead of reporting thousands.
  for (int p = 0; p < 4; ++p)
    for (std::size_t i = 480 * 80; i < card.planes[static_cast<std::size_t>(p)].size(); ++i)
      ASSERT_EQ(card.planes[static_cast<std::size_t>(p)][i], 0) << "plane " << p << " offset " << i;
}

// Sizes from the header may be larger than the file or contradict each other. Drawing still has to
// come to an end, count just the bytes it really decoded and leave an image of consistent size.
TEST(Clipping, AbsurdHeadersEndWithTheData) {
  struct Case {
    const char* what;
    HeaderFields fields;
  };
  std::vector<Case> cases;
  HeaderFields f;
  f.xmax = 65535, f.ymax = 65535, f.bytesPerLine = 65535, f.planes = 255;
  cases.push_back({"every size at its maximum", f});
  f = {};
  // The width works out as 10 - 600 + 1 = -589. The lines are still decoded and counted, but no
  // pixel may appear.
  f.xmin = 600, f.xmax = 10;
  cases.push_back({"minimum beyond the maximum", f});
  f = {};
  // 65536 lines of no bytes use up no data, so here the end of the data cannot be what stops the
  // drawing.
  f.ymax = 65535, f.bytesPerLine = 0;
  cases.push_back({"no bytes a line", f});
  f = {};
  f.ymax = 65535, f.planes = 0;
  cases.push_back({"no planes", f});
  f = {};
  f.bitsPerPixel = 8, f.planes = 1, f.xmax = 319, f.ymin = 0, f.ymax = 65535, f.bytesPerLine = 65535;
  cases.push_back({"256 colours, every size at its maximum", f});
  f = {};
  f.xmax = 719, f.ymax = 65535, f.planes = 1, f.bytesPerLine = 65535;
  cases.push_back({"Hercules, every size at its maximum", f});
  f = {};
  f.xmax = 319, f.ymax = 65535, f.bitsPerPixel = 2, f.planes = 1, f.bytesPerLine = 65535;
  cases.push_back({"CGA, every size at its maximum", f});
  for (const auto& c : cases) {
    // 2000 runs of 63 bytes: far fewer than the header asks for.
    std::string data;
    // The value runs through all 256 bytes, markers included, which is allowed behind a marker.
    for (int i = 0; i < 2000; ++i) data += Bytes({0xFF, i & 0xFF});
    VgaCard card;
    DrawResult r = Draw(card, Header(c.fields) + data);
    EXPECT_TRUE(r.shown) << c.what;
    // Decoding went to the end of the data and no further.
    const bool nothingToDecode = c.fields.bytesPerLine == 0 || c.fields.planes == 0;
    // 2000 * 63 is 126000 bytes. Even the default size asks for more, 480 * 4 * 80 = 153600, so
    // each case that decodes at all runs out of data first.
    EXPECT_EQ(r.decodedBytes, nothingToDecode ? 0 : 2000 * 63) << c.what;
    RgbImage img = VisibleImage(card);
    EXPECT_EQ(img.rgb.size(), static_cast<std::size_t>(3 * img.width * img.height)) << c.what;
    // A picture of no width paints nothing.
    if (c.fields.xmin > c.fields.xmax) {
      EXPECT_TRUE(viewertest::BlackOutside(img, 0, 0)) << c.what;
    }
  }
}

TEST(Clipping, TruncatedFilesShowWhatDecoded) {
  PcxPicture pic;
  pic.width = 640;
  pic.height = 480;
  pic.pixels = viewertest::Pattern(640, 480, 16, 5);
  pic.headerPalette = StandardPalette();
  std::string whole = EncodePcx(pic);
  RgbImage full = viewertest::DecodeOwn(whole);
  // Cut the data in half: the lines decoded before the cut are the same.
  std::string half = whole.substr(0, 128 + (whole.size() - 128) / 2);
  RgbImage part = viewertest::DecodeOwn(half);
  int decodedLines = 0;
  for (int y = 0; y < 480; ++y) {
    // One line is 3 * 640 bytes; copying it into an image one line high lets Compare look at a
    // single line.
    RgbImage a{640, 1, {full.rgb.begin() + 3 * 640 * y, full.rgb.begin() + 3 * 640 * (y + 1)}};
    RgbImage b{640, 1, {part.rgb.begin() + 3 * 640 * y, part.rgb.begin() + 3 * 640 * (y + 1)}};
    // Counting stops at the first line that differs, which is the one the cut went through or the
    // first one missing.
    if (viewertest::Compare(a, b, 640, 1).count != 0) break;
    ++decodedLines;
  }
  // The bounds are wide because the packed length varies from line to line, so half of the bytes
  // need not be half of the lines.
  EXPECT_GT(decodedLines, 100);
  EXPECT_LT(decodedLines, 479);
  // The line at the cut may be partly drawn, so one line more than the equal ones is left out of
  // the check for black.
  EXPECT_TRUE(viewertest::BlackOutside(part, 640, decodedLines + 1)) << "nothing drawn after the cut";
  // A header cut short shows nothing.
  VgaCard card;
  EXPECT_FALSE(Draw(card, whole.substr(0, 100)).shown);
}

TEST(Clipping, OnlyRunLengthPicturesAreShown) {
  PcxPicture pic;
  pic.width = 320;
  pic.height = 200;
  pic.bitsPerPixel = 8;
  pic.planes = 1;
  // A full picture in colour 9, made white by the palette, so that anything drawn by mistake would
  // be visible.
  pic.pixels.assign(320 * 200, 9);
  pic.endPalette[9] = {255, 255, 255};
  for (int encoding : {0, 2, 255}) {
    std::string file = EncodePcx(pic);
    // Byte 2 of the header is the encoding; the rest of the file remains a valid run-length
    // picture, so this byte alone must cause the refusal.
    file[2] = static_cast<char>(encoding);
    VgaCard card;
    EXPECT_FALSE(Draw(card, file).shown) << encoding;
    // The refusal comes before the mode is changed: an accepted picture of this kind would have
    // switched the card to 320 wide with 256 colours.
    EXPECT_EQ(card.mode, VideoMode::kVga640x480x16);
    EXPECT_TRUE(viewertest::BlackOutside(VisibleImage(card), 0, 0)) << encoding;
  }
}

}  // namespace
