// Pictures in real pixels: where they stand on the terminal, their sixel
// form (read back by libsixel's own decoder), and what the terminal's
// answers choose.
#include <gtest/gtest.h>

#include "viewer/placement.h"
#include "viewer/pixelpicture.h"
#include "viewer/sixel.h"
#include "viewer/termdetect.h"
#include "viewer_testing.h"

namespace {

using namespace viewer;

TEST(Placement, WholeFactorsCentredOrShrunkToFit) {
  struct Case {
    int w, h, areaW, areaH, cellW, cellH;
    Placement expected;  // factor, lineRepeat, width, height, row, column, offsetX, offsetY
  } cases[] = {
      // 80 x 24 cells of 10 x 20: 640 x 480 fits once, 80 pixels to spare on each side.
      {640, 480, 800, 480, 10, 20, {1, 1, 640, 480, 1, 9, 0, 0}},
      // ... and in 25 rows 10 pixels above and below: half a cell.
      {640, 480, 800, 500, 10, 20, {1, 1, 640, 480, 1, 9, 0, 10}},
      // 320 x 200 twice: 640 x 400, centred in 800 x 480.
      {320, 200, 800, 480, 10, 20, {2, 1, 640, 400, 3, 9, 0, 0}},
      // 640 x 200 with every line twice: 640 x 400 too.
      {640, 200, 800, 480, 10, 20, {1, 2, 640, 400, 3, 9, 0, 0}},
      // A big window of 9 x 18 cells: three times, 1920 x 1200 in 2000 x 1300.
      {640, 400, 2000, 1300, 9, 18, {3, 1, 1920, 1200, 3, 5, 4, 14}},
      // 640 x 350 on 8 x 16 cells of 80 x 24: once, 17 pixels above.
      {640, 350, 640, 384, 8, 16, {1, 1, 640, 350, 2, 1, 0, 1}},
      // Too small: shrunk, keeping the aspect (the width decides).
      {640, 480, 480, 600, 6, 12, {0, 1, 480, 360, 11, 1, 0, 0}},
      // ... the height decides.
      {640, 480, 600, 300, 6, 12, {0, 1, 400, 300, 1, 17, 4, 0}},
      {640, 200, 320, 480, 8, 16, {0, 2, 320, 200, 9, 1, 0, 12}},
  };
  for (const auto& c : cases) {
    Placement p = PlacePicture(c.w, c.h, c.areaW, c.areaH, c.cellW, c.cellH);
    const std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " in " + std::to_string(c.areaW) + "x" +
                              std::to_string(c.areaH);
    EXPECT_EQ(p.factor, c.expected.factor) << where;
    EXPECT_EQ(p.lineRepeat, c.expected.lineRepeat) << where;
    EXPECT_EQ(p.width, c.expected.width) << where;
    EXPECT_EQ(p.height, c.expected.height) << where;
    EXPECT_EQ(p.row, c.expected.row) << where;
    EXPECT_EQ(p.column, c.expected.column) << where;
    EXPECT_EQ(p.offsetX, c.expected.offsetX) << where;
    EXPECT_EQ(p.offsetY, c.expected.offsetY) << where;
  }
}

TEST(Placement, AWholeFactorRepeatsEveryPixelExactly) {
  // 3 x 2 pixels of one byte, three times.
  const std::vector<std::uint8_t> src{1, 2, 3, 4, 5, 6};
  const std::vector<std::uint8_t> out = ScalePixels(src, 3, 2, 1, 9, 6);
  ASSERT_EQ(out.size(), 54u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(out[static_cast<std::size_t>(y * 9 + x)], src[static_cast<std::size_t>((y / 3) * 3 + x / 3)]) << x << "," << y;
  // Three bytes a pixel stay together.
  const std::vector<std::uint8_t> rgb{10, 20, 30, 40, 50, 60};
  EXPECT_EQ(ScalePixels(rgb, 2, 1, 3, 4, 1), (std::vector<std::uint8_t>{10, 20, 30, 10, 20, 30, 40, 50, 60, 40, 50, 60}));
}

// A picture of 256 colours in blocks and single pixels.
RgbImage Colourful(int width, int height) {
  RgbImage img{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int c = (x % 7 == 0 || y % 5 == 0) ? (x * 3 + y) % 256 : (x / 9 + 16 * (y / 6)) % 256;
      img.rgb.push_back(static_cast<std::uint8_t>(c));
      img.rgb.push_back(static_cast<std::uint8_t>(255 - c));
      img.rgb.push_back(static_cast<std::uint8_t>((c * 37) % 256));
    }
  return img;
}

TEST(Sixel, LibsixelDecodesThePictureBackWithItsMargin) {
  auto sixel2png = viewertest::FindProgram("sixel2png");
  if (!sixel2png) GTEST_SKIP() << "sixel2png (libsixel-bin) is not installed";
  for (const auto& size : {std::pair{37, 23}, std::pair{320, 200}}) {
    const RgbImage picture = Colourful(size.first, size.second);
    auto indexed = IndexColours(picture);
    ASSERT_TRUE(indexed.has_value());
    if (size.first == 320) {
      EXPECT_EQ(indexed->palette.size(), 256u);
    }
    // 5 pixels of margin at the left and 7 at the top (a band and a bit).
    testsupport::TempDir dir;
    dir.Write("p.six", EncodeSixel(*indexed, 5, 7));
    ASSERT_EQ(viewertest::RunTool({*sixel2png, "-i", dir.File("p.six"), "-o", dir.File("p.png")}, dir.File("log")), 0);
    ASSERT_EQ(viewertest::RunTool({"/usr/bin/convert", dir.File("p.png"), "-depth", "8", "rgb:" + dir.File("p.rgb")},
                                  dir.File("log")),
              0);
    const RgbImage back = viewertest::RawRgb(dir.Read("p.rgb"), size.first + 5, size.second + 7);
    // Sixel colours are percentages: within 2 of 255 steps.
    long wrong = 0;
    std::string first;
    for (int y = 0; y < size.second; ++y)
      for (int x = 0; x < size.first; ++x)
        for (int c = 0; c < 3; ++c) {
          int want = picture.rgb[static_cast<std::size_t>(3 * (y * size.first + x) + c)];
          int got = back.rgb[static_cast<std::size_t>(3 * ((y + 7) * (size.first + 5) + x + 5) + c)];
          if (std::abs(want - got) > 2 && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(wrong, 0) << size.first << "x" << size.second << " first at " << first;
  }
}

TEST(Sixel, MoreThan256ColoursHaveNoPalette) {
  RgbImage img{257, 1, {}};
  for (int x = 0; x < 257; ++x) img.rgb.insert(img.rgb.end(), {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(x >> 8), 0});
  EXPECT_FALSE(IndexColours(img).has_value());
  img.width = 256;
  img.rgb.resize(3 * 256);
  EXPECT_TRUE(IndexColours(img).has_value());
}

TEST(TerminalAnswers, WhatRealTerminalsSayChoosesTheProtocol) {
  struct Case {
    const char* what;
    std::string bytes;
    bool underTmux;
    PictureProtocol expected;
    int graphicsWidth, graphicsHeight, textWidth, textHeight;
    int colourRegisters = 0;
  } cases[] = {
      {"xterm -ti vt340", "\033[?1;0;1024S\033[?2;0;800;500S\033[?63;1;2;4;6;9;15;16;22;28c", false, PictureProtocol::kSixel,
       800, 500, 0, 0, 1024},
      {"xterm (vt420)", "\033[?2;0;1000;1000S\033[?64;1;2;6;9;15;16;17;18;21;22;28c", false, PictureProtocol::kBlocks, 1000, 1000, 0, 0},
      {"kitty", "\033_Gi=1702;OK\033\\\033[4;600;960t\033[?62;c", false, PictureProtocol::kKitty, 0, 0, 960, 600},
      {"a terminal with both", "\033_Gi=1702;OK\033\\\033[?62;4;22c", false, PictureProtocol::kKitty, 0, 0, 0, 0},
      {"tmux", "\033[?1;2c", true, PictureProtocol::kBlocks, 0, 0, 0, 0},
      {"tmux that draws sixel itself", "\033[?1;2;4c", true, PictureProtocol::kSixel, 0, 0, 0, 0},
      {"kitty's answer through tmux", "\033_Gi=1702;OK\033\\\033[?1;2c", true, PictureProtocol::kBlocks, 0, 0, 0, 0},
      {"failed sixel queries", "\033[?1;3;0S\033[?2;3;0S\033[?62;4c", false, PictureProtocol::kSixel, 0, 0, 0, 0},
      {"another picture's answer", "\033_Gi=31;OK\033\\\033[?62;c", false, PictureProtocol::kBlocks, 0, 0, 0, 0},
      {"nothing", "", false, PictureProtocol::kBlocks, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const TerminalAnswers a = ParseAnswers(c.bytes);
    EXPECT_EQ(DetectionAnswered(c.bytes), !c.bytes.empty()) << c.what;
    EXPECT_EQ(ChooseProtocol(ProtocolSetting::kAuto, a, c.underTmux), c.expected) << c.what;
    EXPECT_EQ(a.graphicsWidth, c.graphicsWidth) << c.what;
    EXPECT_EQ(a.graphicsHeight, c.graphicsHeight) << c.what;
    EXPECT_EQ(a.textWidth, c.textWidth) << c.what;
    EXPECT_EQ(a.textHeight, c.textHeight) << c.what;
    EXPECT_EQ(a.colourRegisters, c.colourRegisters) << c.what;
  }
  // The kitty answer alone does not end the waiting: the device
  // attributes come last.
  EXPECT_FALSE(DetectionAnswered("\033_Gi=1702;OK\033\\"));
}

TEST(TerminalAnswers, TheSettingOverridesTheAnswers) {
  const TerminalAnswers none;
  const TerminalAnswers sixel = ParseAnswers("\033[?62;4c");
  EXPECT_EQ(ParseProtocolSetting("Sixel"), ProtocolSetting::kSixel);
  EXPECT_EQ(ParseProtocolSetting("kitty"), ProtocolSetting::kKitty);
  EXPECT_EQ(ParseProtocolSetting("BLOCKS"), ProtocolSetting::kBlocks);
  EXPECT_EQ(ParseProtocolSetting("auto"), ProtocolSetting::kAuto);
  EXPECT_EQ(ParseProtocolSetting("bunt"), ProtocolSetting::kAuto);
  EXPECT_EQ(ChooseProtocol(ProtocolSetting::kKitty, none, true), PictureProtocol::kKitty);
  EXPECT_EQ(ChooseProtocol(ProtocolSetting::kSixel, none, false), PictureProtocol::kSixel);
  EXPECT_EQ(ChooseProtocol(ProtocolSetting::kBlocks, sixel, false), PictureProtocol::kBlocks);
}

TEST(TerminalAnswers, TmuxFromItsVariableOrItsTerminalName) {
  EXPECT_TRUE(UnderTmux("/tmp/tmux-0/default,42,0", "xterm-256color"));
  EXPECT_TRUE(UnderTmux(nullptr, "tmux-256color"));  // through ssh
  EXPECT_TRUE(UnderTmux("", "tmux"));
  EXPECT_FALSE(UnderTmux("", "xterm-256color"));
  EXPECT_FALSE(UnderTmux(nullptr, "screen"));
  EXPECT_FALSE(UnderTmux(nullptr, nullptr));
}

TEST(PixelArea, CellSizeFromWhatTheTerminalTells) {
  TerminalAnswers a = ParseAnswers("\033[4;600;960t\033[?2;0;800;500S\033[?62;4c");
  struct Case {
    int pixelWidth, pixelHeight;
    TerminalAnswers answers;
    int cellWidth, cellHeight;
  } cases[] = {
      {800, 500, a, 10, 20},        // the terminal's own size wins
      {0, 0, a, 12, 24},            // then the text area: 960 x 600
      {0, 0, ParseAnswers("\033[?2;0;800;500S\033[?62;4c"), 10, 20},  // then the graphics area
      {0, 0, TerminalAnswers{}, 8, 16},  // else a VGA text cell
  };
  for (const auto& c : cases) {
    PixelArea area = AreaOf(25, 80, c.pixelWidth, c.pixelHeight, c.answers);
    EXPECT_EQ(area.cellWidth, c.cellWidth) << c.pixelWidth;
    EXPECT_EQ(area.cellHeight, c.cellHeight) << c.pixelWidth;
  }
}

}  // namespace
