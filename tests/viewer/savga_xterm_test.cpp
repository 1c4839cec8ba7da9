// The viewer in a real terminal that shows pixels: xterm as a VT340 with
// sixel graphics on a private X server.  Screenshots of the window show
// the picture at full resolution, scaled by its whole factor and centred;
// after a key the trainer's main screen is there as if no picture had
// been shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "viewer/pcxencode.h"
#include "viewer_testing.h"
#include "xtermsession.h"

namespace {

using testsupport::TempDir;
using viewertest::XtermSession;

constexpr int kWindowWidth = 800, kWindowHeight = 500;  // 80 x 25 cells of 10 x 20

// A one-pixel grid in white every 4 pixels over blocks of the other
// colours, so that a picture shown at any other scale, place or colour
// does not match.
viewer::PcxPicture Grid(int width, int height, int colours) {
  viewer::PcxPicture pic;
  pic.width = width;
  pic.height = height;
  pic.pixels.resize(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pic.pixels[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(
          x % 4 == 0 || y % 4 == 0 ? colours - 1
          : colours == 2           ? (x / 24 + y / 20) % 2
                                   : 1 + (x / 24 + 3 * (y / 20)) % (colours - 2));
  if (colours == 2) {
    pic.planes = 1;  // the two-colour CGA screen
  } else if (colours == 256) {
    pic.bitsPerPixel = 8;
    pic.planes = 1;
    pic.endPalette = viewertest::RandomPalette<256>(17);
    pic.endPalette[255] = {255, 255, 255};
    pic.endPalette[0] = {0, 0, 0};
  } else {
    pic.headerPalette = viewer::StandardPalette();
  }
  return pic;
}

// The pixels of the window that differ by more than the tolerance from
// the picture scaled by factorX and factorY with its top-left corner at
// (left, top), and outside it from black.
long Mismatches(const viewer::RgbImage& shot, const viewer::RgbImage& picture, int factorX, int factorY, int left,
                int top, int tolerance, std::string& first) {
  long wrong = 0;
  for (int y = 0; y < kWindowHeight - 20; ++y)  // the bottom row stays free
    for (int x = 0; x < kWindowWidth; ++x) {
      const int px = (x - left) / factorX, py = (y - top) / factorY;
      const bool inside = x >= left && y >= top && px < picture.width && py < picture.height;
      for (int c = 0; c < 3; ++c) {
        const int want = inside ? picture.rgb[static_cast<std::size_t>(3 * (py * picture.width + px) + c)] : 0;
        const int got = shot.rgb[static_cast<std::size_t>(3 * (y * shot.width + x) + c)];
        if (std::abs(want - got) > tolerance) {
          if (wrong == 0) first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got) + " for " + std::to_string(want);
          ++wrong;
          break;
        }
      }
    }
  return wrong;
}

// Takes screenshots until ready says yes or seconds have passed; the last.
template <typename Ready>
std::optional<viewer::RgbImage> ShotWhen(XtermSession& xterm, Ready ready, double seconds = 15) {
  std::optional<viewer::RgbImage> shot;
  for (int i = 0; i < seconds * 10; ++i) {
    shot = xterm.Screenshot();
    if (shot && shot->width == kWindowWidth && shot->height == kWindowHeight && ready(*shot)) return shot;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return shot;
}

TEST(SavgaXterm, PicturesAtFullResolutionScaledByWholeStepsAndCentred) {
  if (!XtermSession::Available()) GTEST_SKIP() << "Xvfb, xterm, xdotool or ImageMagick's import is missing";
  struct Case {
    const char* what;
    viewer::PcxPicture picture;
    int factorX, factorY, left, top;  // 24 rows of 800 x 480 pixels for the picture
  } cases[] = {
      {"640 x 480, 16 colours", Grid(640, 480, 16), 1, 1, 80, 0},
      {"320 x 200, 256 colours", Grid(320, 200, 256), 2, 2, 80, 40},
      {"640 x 200, 2 colours, every line twice", Grid(640, 200, 2), 1, 2, 80, 40},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string pcx = viewer::EncodePcx(c.picture);
    dir.Write("GITTER.PCX", pcx);
    const viewer::RgbImage picture = viewertest::DecodeOwn(pcx);
    XtermSession xterm(dir.Path(), testsupport::BinDir() + "/savga gitter");
    ASSERT_TRUE(xterm.Started()) << c.what;
    std::string first;
    auto shot = ShotWhen(xterm, [&](const viewer::RgbImage& s) { return Mismatches(s, picture, c.factorX, c.factorY, c.left, c.top, 6, first) == 0;
    });
    ASSERT_TRUE(shot.has_value()) << c.what;
    EXPECT_EQ(Mismatches(*shot, picture, c.factorX, c.factorY, c.left, c.top, 6, first), 0)
        << c.what << ", first at " << first;
    xterm.Key("x");
    EXPECT_EQ(xterm.WaitForExit(), 0) << c.what;
  }
}

// The pixels in which two screenshots differ, but for the time of day at
// row 25, columns 71 .. 78; where the first is.
long Differences(const viewer::RgbImage& a, const viewer::RgbImage& b, std::string* where = nullptr) {
  long n = 0;
  for (int y = 0; y < kWindowHeight; ++y)
    for (int x = 0; x < kWindowWidth; ++x) {
      if (y >= 480 && x >= 700 && x < 780) continue;
      const std::size_t i = static_cast<std::size_t>(3 * (y * kWindowWidth + x));
      if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2])
        if (n++ == 0 && where) *where = std::to_string(x) + "," + std::to_string(y);
    }
  return n;
}

TEST(SavgaXterm, AfterTheTitlePictureTheTrainersMainScreenIsBackExactly) {
  if (!XtermSession::Available()) GTEST_SKIP() << "Xvfb, xterm, xdotool or ImageMagick's import is missing";
  const std::string trainer = testsupport::BinDir() + "/sapi_5a";
  const std::string pcx = viewer::EncodePcx(Grid(640, 480, 16));
  const viewer::RgbImage picture = viewertest::DecodeOwn(pcx);
  // The main screen as xterm shows it after the title picture in half
  // blocks, the way that never drew a pixel: ready when two screenshots
  // half a second apart agree.
  std::optional<viewer::RgbImage> plain;
  {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    dir.Write("TITEL.PCX", pcx);
    XtermSession xterm(dir.Path(), "SAPIENTRON_PICTURE_PROTOCOL=blocks " + trainer);
    ASSERT_TRUE(xterm.Started());
    // The half blocks of the grid picture: its mean colour in the middle.
    auto shown = ShotWhen(xterm, [](const viewer::RgbImage& s) {
      const std::size_t mid = static_cast<std::size_t>(3 * (250 * kWindowWidth + 400));
      return s.rgb[mid] + s.rgb[mid + 1] + s.rgb[mid + 2] > 0;
    });
    ASSERT_TRUE(shown.has_value());
    xterm.Key("space");
    std::optional<viewer::RgbImage> last;
    plain = ShotWhen(xterm, [&](const viewer::RgbImage& s) {
      const bool same = last && Differences(*last, s) == 0 && !(s.rgb == shown->rgb);
      last = s;
      if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(400));
      return same;
    });
    ASSERT_TRUE(plain.has_value());
  }
  // The same with the title picture in sixel.
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("TITEL.PCX", pcx);
  XtermSession xterm(dir.Path(), trainer);
  ASSERT_TRUE(xterm.Started());
  std::string first;
  auto shot = ShotWhen(xterm, [&](const viewer::RgbImage& s) { return Mismatches(s, picture, 1, 1, 80, 0, 6, first) == 0; });
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(Mismatches(*shot, picture, 1, 1, 80, 0, 6, first), 0) << "the title picture, first at " << first;
  xterm.Key("space");
  auto back = ShotWhen(xterm, [&](const viewer::RgbImage& s) { return Differences(s, *plain) == 0; });
  ASSERT_TRUE(back.has_value());
  std::string where;
  EXPECT_EQ(Differences(*back, *plain, &where), 0) << "first at " << where;
}

}  // namespace
