// The decoder against two decoders that no one here wrote: ImageMagick and
// netpbm, over pictures that netpbm, ImageMagick and our own encoder write.
// Both read the colours the file asks for at 8 bits; the card holds them at
// 6 bits (16-colour VGA and 256 colours) or as EGA colour values (640 x 350),
// so their colours are brought to the card's precision before comparing.
#include <gtest/gtest.h>

#include "viewer/vga.h"
#include "viewer_testing.h"

namespace {

using viewer::PcxPicture;
using viewer::RgbImage;
using viewer::Rgb8;
using namespace viewertest;

enum class Layout { kPlanes4, kPlane1, kPacked2, kPacked8 };
enum class Writer { kOwn, kNetpbm, kImageMagick };
enum class PaletteKind { kRandom, kStandard, kCga, kMono };
// How a colour of 8 bits comes out of the card.
enum class Precision { kExact, kSixBit, kEgaValue };

struct OracleCase {
  const char* name;
  int width, height;
  Layout layout;
  Writer writer;
  PaletteKind palette;
  int version;
  Precision precision;
  bool runsAcrossLines = false;
};

std::uint8_t Reduce(std::uint8_t v, Precision p) {
  switch (p) {
    case Precision::kExact: return v;
    case Precision::kSixBit: return viewer::Scale6To8(v >> 2);
    case Precision::kEgaValue: return static_cast<std::uint8_t>(85 * (v >> 6));
  }
  return v;
}

RgbImage Reduced(RgbImage img, Precision p) {
  for (auto& v : img.rgb) v = Reduce(v, p);
  return img;
}

std::vector<Rgb8> PaletteFor(PaletteKind kind, int colours) {
  std::vector<Rgb8> out;
  switch (kind) {
    case PaletteKind::kStandard: out.assign(viewer::StandardPalette().begin(), viewer::StandardPalette().end()); break;
    // The colours the card shows in 320 x 200 with four colours and in 640 x 200.
    case PaletteKind::kCga: out = {{0, 0, 0}, {85, 255, 255}, {255, 85, 255}, {255, 255, 255}}; break;
    case PaletteKind::kMono: out = {{0, 0, 0}, {255, 255, 255}}; break;
    case PaletteKind::kRandom: {
      auto r = RandomPalette<256>(static_cast<unsigned>(colours) * 7919u);
      out.assign(r.begin(), r.begin() + colours);
      out[0] = {0, 0, 0};  // the screen beyond a narrow picture stays black
      break;
    }
  }
  out.resize(static_cast<std::size_t>(colours));
  return out;
}

int ColoursOf(Layout l) {
  switch (l) {
    case Layout::kPlanes4: return 16;
    case Layout::kPlane1: return 2;
    case Layout::kPacked2: return 4;
    case Layout::kPacked8: return 200;
  }
  return 2;
}

struct Made {
  std::string pcx;
  RgbImage source;  // the picture as written, at 8 bits
};

// Writes the picture of a case with the case's writer; empty when the
// writer is not installed.
std::optional<Made> MakePicture(const OracleCase& c, const testsupport::TempDir& dir) {
  const int colours = ColoursOf(c.layout);
  std::vector<Rgb8> palette = PaletteFor(c.palette, colours);
  std::vector<std::uint8_t> pixels = Pattern(c.width, c.height, colours, 17u + static_cast<unsigned>(c.width));
  Made made;
  made.source = RgbImage{c.width, c.height, {}};
  for (auto p : pixels)
    for (auto v : palette[p]) made.source.rgb.push_back(v);

  if (c.writer == Writer::kOwn) {
    PcxPicture pic;
    pic.width = c.width;
    pic.height = c.height;
    pic.pixels = pixels;
    pic.version = c.version;
    pic.runsAcrossLines = c.runsAcrossLines;
    pic.padWithOnes = true;  // bits past the width must never show
    switch (c.layout) {
      case Layout::kPlanes4: pic.planes = 4, pic.bitsPerPixel = 1; break;
      case Layout::kPlane1: pic.planes = 1, pic.bitsPerPixel = 1; break;
      case Layout::kPacked2: pic.planes = 1, pic.bitsPerPixel = 2; break;
      case Layout::kPacked8: pic.planes = 1, pic.bitsPerPixel = 8; break;
    }
    for (std::size_t i = 0; i < palette.size(); ++i) {
      if (i < 16) pic.headerPalette[i] = palette[i];
      pic.endPalette[i] = palette[i];
    }
    made.pcx = viewer::EncodePcx(pic);
    return made;
  }
  dir.Write("source.ppm", Ppm(made.source));
  dir.Write("palette.ppm", PalettePpm(palette));
  std::vector<std::string> argv;
  if (c.writer == Writer::kNetpbm) {
    auto tool = FindProgram("ppmtopcx");
    if (!tool) return std::nullopt;
    argv = {*tool, "-palette=" + dir.File("palette.ppm")};
    switch (c.layout) {
      case Layout::kPlanes4: argv.push_back("-planes=4"); break;
      case Layout::kPacked2: argv.push_back("-packed"); break;
      case Layout::kPacked8: argv.push_back("-8bit"); break;
      case Layout::kPlane1: break;
    }
    argv.push_back(dir.File("source.ppm"));
    if (RunTool(argv, dir.File("made.pcx")) != 0) return std::nullopt;
  } else {
    auto tool = FindProgram("/usr/bin/convert");
    if (!tool) return std::nullopt;
    argv = {*tool, dir.File("source.ppm"), "-type", "palette", "PCX:" + dir.File("made.pcx")};
    if (RunTool(argv, dir.File("convert.out")) != 0) return std::nullopt;
  }
  made.pcx = dir.Read("made.pcx");
  return made;
}

struct Oracle {
  const char* name;
  std::optional<RgbImage> (*decode)(const testsupport::TempDir& dir, const std::string& pcx, int w, int h);
};

std::optional<RgbImage> DecodeImageMagick(const testsupport::TempDir& dir, const std::string& pcx, int w, int h) {
  auto tool = FindProgram("/usr/bin/convert");
  if (!tool) return std::nullopt;
  dir.Write("oracle.pcx", pcx);
  if (RunTool({*tool, dir.File("oracle.pcx"), "-depth", "8", "rgb:-"}, dir.File("oracle.rgb")) != 0)
    return std::nullopt;
  std::string raw = dir.Read("oracle.rgb");
  if (raw.size() != static_cast<std::size_t>(3 * w * h)) return std::nullopt;
  return RawRgb(raw, w, h);
}

std::optional<RgbImage> DecodeNetpbm(const testsupport::TempDir& dir, const std::string& pcx, int, int) {
  auto tool = FindProgram("pcxtoppm");
  if (!tool) return std::nullopt;
  dir.Write("oracle.pcx", pcx);
  if (RunTool({*tool, dir.File("oracle.pcx")}, dir.File("oracle.ppm")) != 0) return std::nullopt;
  return ParsePpm(dir.Read("oracle.ppm"));
}

const Oracle kOracles[] = {{"ImageMagick", DecodeImageMagick}, {"netpbm", DecodeNetpbm}};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

class OracleTest : public ::testing::TestWithParam<OracleCase> {};

TEST_P(OracleTest, ShowsWhatBothOutsideDecodersRead) {
  const OracleCase& c = GetParam();
  testsupport::TempDir dir;
  auto made = MakePicture(c, dir);
  if (!made) GTEST_SKIP() << "the writer of this picture is not installed";
  RgbImage own = DecodeOwn(made->pcx);

  // The picture as written, at the card's precision, and black beyond it.
  Difference d = Compare(own, Reduced(made->source, c.precision), c.width, c.height);
  EXPECT_EQ(d.count, 0) << "against the source picture, first at " << d.first;
  EXPECT_TRUE(BlackOutside(own, c.width, c.height));

  int compared = 0;
  for (const Oracle& oracle : kOracles) {
    auto theirs = oracle.decode(dir, made->pcx, c.width, c.height);
    if (!theirs) continue;
    ++compared;
    RgbImage expected = Reduced(*theirs, c.precision);
    if (c.layout == Layout::kPlane1 && std::string(oracle.name) == "ImageMagick") {
      // ImageMagick reads a one-bit picture with the opposite polarity; the
      // viewer shows bit 1 in the foreground colour of the screen.
      for (auto& v : expected.rgb) v = static_cast<std::uint8_t>(255 - v);
    }
    Difference od = Compare(own, expected, c.width, c.height);
    EXPECT_EQ(od.count, 0) << "against " << oracle.name << ", first at " << od.first;
  }
  if (compared == 0) GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
}

const OracleCase kCases[] = {
    {"Vga16Version5Own", 640, 480, Layout::kPlanes4, Writer::kOwn, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Vga16Version5Netpbm", 640, 480, Layout::kPlanes4, Writer::kNetpbm, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Vga16Version3StandardColoursOwn", 640, 480, Layout::kPlanes4, Writer::kOwn, PaletteKind::kStandard, 3,
     Precision::kExact},
    {"Ega16Own", 640, 350, Layout::kPlanes4, Writer::kOwn, PaletteKind::kRandom, 5, Precision::kEgaValue},
    {"Ega16Netpbm", 640, 350, Layout::kPlanes4, Writer::kNetpbm, PaletteKind::kRandom, 5, Precision::kEgaValue},
    {"Width604Own", 604, 480, Layout::kPlanes4, Writer::kOwn, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Width604Netpbm", 604, 480, Layout::kPlanes4, Writer::kNetpbm, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Vga256Own", 320, 200, Layout::kPacked8, Writer::kOwn, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Vga256Netpbm", 320, 200, Layout::kPacked8, Writer::kNetpbm, PaletteKind::kRandom, 5, Precision::kSixBit},
    {"Vga256ImageMagick", 320, 200, Layout::kPacked8, Writer::kImageMagick, PaletteKind::kRandom, 5,
     Precision::kSixBit},
    {"Cga4Own", 320, 200, Layout::kPacked2, Writer::kOwn, PaletteKind::kCga, 5, Precision::kExact},
    {"Cga4Netpbm", 320, 200, Layout::kPacked2, Writer::kNetpbm, PaletteKind::kCga, 5, Precision::kExact},
    {"Cga2Own", 640, 200, Layout::kPlane1, Writer::kOwn, PaletteKind::kMono, 5, Precision::kExact},
    {"Cga2Netpbm", 640, 200, Layout::kPlane1, Writer::kNetpbm, PaletteKind::kMono, 5, Precision::kExact},
    {"RunsAcrossPlanesAndLines", 640, 480, Layout::kPlanes4, Writer::kOwn, PaletteKind::kRandom, 5,
     Precision::kSixBit, true},
    {"RunsAcrossLines256", 320, 200, Layout::kPacked8, Writer::kOwn, PaletteKind::kRandom, 5, Precision::kSixBit,
     true},
};

INSTANTIATE_TEST_SUITE_P(Pictures, OracleTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OracleCase>& info) { return info.param.name; });

// Version 3 carries no palette for the viewer: the picture is shown in the
// 16 standard colours whatever the header holds.  Both outside decoders
// follow the header, so they read a copy whose header holds the standard
// colours, and the viewer must show the original as they show the copy.
TEST(OracleVersion3, IgnoresTheHeaderPalette) {
  testsupport::TempDir dir;
  PcxPicture pic;
  pic.width = 640;
  pic.height = 480;
  pic.pixels = Pattern(640, 480, 16, 99);
  pic.version = 3;
  pic.headerPalette = RandomPalette<16>(4242);
  RgbImage own = DecodeOwn(viewer::EncodePcx(pic));
  pic.headerPalette = viewer::StandardPalette();
  std::string standard = viewer::EncodePcx(pic);
  int compared = 0;
  for (const Oracle& oracle : kOracles) {
    auto theirs = oracle.decode(dir, standard, 640, 480);
    if (!theirs) continue;
    ++compared;
    Difference d = Compare(own, *theirs, 640, 480);
    EXPECT_EQ(d.count, 0) << oracle.name << ": " << d.first;
  }
  if (compared == 0) GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
}

}  // namespace
