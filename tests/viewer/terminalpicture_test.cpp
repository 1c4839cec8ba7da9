// The picture on a character terminal: colours, scaling and the escape
// sequences of the half-block picture.
#include <gtest/gtest.h>

#include <regex>

#include "viewer/terminalpicture.h"

namespace {

using namespace viewer;

TEST(TerminalColour, KindFromTheConsolesColourCount) {
  EXPECT_EQ(ColoursOf(1 << 24), TerminalColours::kTrueColour);
  EXPECT_EQ(ColoursOf(256), TerminalColours::k256);
  EXPECT_EQ(ColoursOf(16), TerminalColours::k16);
  EXPECT_EQ(ColoursOf(88), TerminalColours::k16);
  EXPECT_EQ(ColoursOf(8), TerminalColours::k8);
  EXPECT_EQ(ColoursOf(0), TerminalColours::k8);
}

TEST(TerminalColour, NearestOfThe256) {
  struct Case {
    int r, g, b, index;
  } cases[] = {
      {0, 0, 0, 16},          {255, 255, 255, 231}, {255, 0, 0, 196},   {0, 0, 255, 21},
      {170, 85, 0, 130},      {128, 128, 128, 244}, {8, 8, 8, 232},     {238, 238, 238, 255},
      {95, 135, 175, 67},     {100, 100, 100, 241},
  };
  for (const auto& c : cases) {
    int got = Nearest256(static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g), static_cast<std::uint8_t>(c.b));
    EXPECT_EQ(got, c.index) << c.r << "," << c.g << "," << c.b;
  }
  // Every colour of the cube and the ramp maps onto itself.
  for (int i = 16; i < 256; ++i) {
    auto c = Colour256(i);
    int back = Nearest256(c[0], c[1], c[2]);
    EXPECT_EQ(Colour256(back), c) << i;
  }
}

RgbImage Solid(int w, int h, std::array<std::uint8_t, 3> c) {
  RgbImage img{w, h, {}};
  for (int i = 0; i < w * h; ++i) img.rgb.insert(img.rgb.end(), c.begin(), c.end());
  return img;
}

TEST(TerminalPicture, CellsAverageThePixelsTheyCover) {
  // 4 x 4: left half black, right half white; the top row red.
  RgbImage img = Solid(4, 4, {0, 0, 0});
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x)
      for (int c = 0; c < 3; ++c) img.rgb[static_cast<std::size_t>(3 * (y * 4 + x) + c)] = 255;
  RgbImage cells = ScaleToCells(img, 1, 2);  // 2 x 2 pixels
  ASSERT_EQ(cells.width, 2);
  ASSERT_EQ(cells.height, 2);
  EXPECT_EQ(cells.rgb, (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}));
  // Down to one pixel: the mean.
  RgbImage one = ScaleToCells(img, 1, 1);
  EXPECT_EQ(one.rgb[0], 128);
  // Up: every cell takes the pixel under it.
  RgbImage up = ScaleToCells(img, 4, 8);
  EXPECT_EQ(up.rgb[3 * 3], 0);
  EXPECT_EQ(up.rgb[3 * 4], 255);
}

TEST(TerminalPicture, EachCellShowsTwoPixelsWithTheUpperHalfBlock) {
  // Top half red, bottom half blue: one row of cells, red over blue.
  RgbImage img = Solid(2, 2, {255, 0, 0});
  for (int x = 0; x < 2; ++x) img.rgb[static_cast<std::size_t>(3 * (2 + x) + 2)] = 255, img.rgb[static_cast<std::size_t>(3 * (2 + x))] = 0;
  std::array<std::string, kGraphicsTextRows> noText{};
  std::string out = RenderTerminalPicture(img, noText, 1, 3, TerminalColours::kTrueColour);
  EXPECT_NE(out.find("\033[1;1H"), std::string::npos);
  EXPECT_NE(out.find("\033[38;2;255;0;0m\033[48;2;0;0;255m\xE2\x96\x80\xE2\x96\x80\xE2\x96\x80"), std::string::npos)
      << "the colours are set once for a row of equal cells";
  std::string out256 = RenderTerminalPicture(img, noText, 1, 3, TerminalColours::k256);
  EXPECT_NE(out256.find("\033[38;5;196m\033[48;5;21m"), std::string::npos);
  EXPECT_EQ(out256.find(";2;"), std::string::npos);
  // Every cell of a 24 x 80 terminal gets its half block.
  std::string big = RenderTerminalPicture(Solid(640, 480, {1, 2, 3}), noText, 24, 80, TerminalColours::kTrueColour);
  std::size_t blocks = 0;
  for (std::size_t p = big.find("\xE2\x96\x80"); p != std::string::npos; p = big.find("\xE2\x96\x80", p + 1)) ++blocks;
  EXPECT_EQ(blocks, 24u * 80u);
  EXPECT_EQ(big.substr(big.size() - 4), "\033[0m");
}

TEST(TerminalPicture, With256ColoursAnInBetweenColourMixesTheLevelsAroundIt) {
  std::array<std::string, kGraphicsTextRows> noText{};
  // Red 155 lies halfway between the cube levels 135 (index 88) and 175
  // (index 124): the cells mix both.  Pure red stays pure.
  std::string mixed = RenderTerminalPicture(Solid(64, 64, {155, 0, 0}), noText, 4, 8, TerminalColours::k256);
  EXPECT_NE(mixed.find(";5;88m"), std::string::npos);
  EXPECT_NE(mixed.find(";5;124m"), std::string::npos);
  std::string pure = RenderTerminalPicture(Solid(64, 64, {255, 0, 0}), noText, 4, 8, TerminalColours::k256);
  for (std::size_t p = pure.find(";5;"); p != std::string::npos; p = pure.find(";5;", p + 1))
    EXPECT_EQ(pure.substr(p, 7), ";5;196m");
}

TEST(TerminalPicture, With16Or8ColoursOnlyTheStandardColoursAreSent) {
  std::array<std::string, kGraphicsTextRows> noText{};
  noText[0] = "A";
  // Light red (255, 85, 85) over brown (170, 85, 0).
  RgbImage img = Solid(1, 2, {255, 85, 85});
  img.rgb[3] = 170, img.rgb[4] = 85, img.rgb[5] = 0;
  struct Case {
    TerminalColours colours;
    std::string cell, text;
  } cases[] = {
      {TerminalColours::k16, "\033[91m\033[43m\xE2\x96\x80", "\033[0;97;40mA"},
      // Without bright colours light red is red, and the text bold white.
      {TerminalColours::k8, "\033[31m\033[43m\xE2\x96\x80", "\033[0;1;37;40mA"},
  };
  for (const auto& c : cases) {
    std::string out = RenderTerminalPicture(img, noText, 1, 1, c.colours);
    EXPECT_NE(out.find(c.cell), std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find(c.text), std::string::npos) << testing::PrintToString(out);
    EXPECT_EQ(out.find("38;"), std::string::npos);
    EXPECT_EQ(out.find("48;"), std::string::npos);
  }
  // The nearest of the standard colours, from each of them and between.
  EXPECT_EQ(NearestStandard(0, 0, 160, 16), 4);
  EXPECT_EQ(NearestStandard(90, 90, 90, 16), 8);
  EXPECT_EQ(NearestStandard(90, 90, 90, 8), 0);
  EXPECT_EQ(NearestStandard(250, 250, 80, 16), 11);
  EXPECT_EQ(NearestStandard(250, 250, 80, 8), 3);
}

TEST(TerminalPicture, TextOfTheGraphicsScreenLandsOnTheCellsThatCoverIt) {
  std::array<std::string, kGraphicsTextRows> text{};
  text[13] = std::string(1, '\0') + "Grafik";  // row 14, column 2
  text[13].resize(80, '\0');
  text[29] = std::string(79, '\0') + "\x81";  // row 30, column 80: ü
  struct Case {
    int rows, cols;
    std::string firstAt, lastAt;
  } cases[] = {
      {30, 80, "\033[14;2H", "\033[30;80H"},
      {25, 80, "\033[11;2H", "\033[25;80H"},
      {60, 160, "\033[27;3H", "\033[59;159H"},
  };
  for (const auto& c : cases) {
    std::string out = RenderTerminalPicture(Solid(640, 480, {0, 0, 0}), text, c.rows, c.cols, TerminalColours::k256);
    EXPECT_NE(out.find(c.firstAt + "\033[0;97;40mGrafik"), std::string::npos) << c.rows << "x" << c.cols;
    EXPECT_NE(out.find(c.lastAt + "\033[0;97;40m\xC3\xBC"), std::string::npos) << c.rows << "x" << c.cols;
  }
}

}  // namespace
