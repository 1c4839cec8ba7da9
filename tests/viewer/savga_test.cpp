// The viewer as a whole program in scripted mode: which file the command
// tail names, the message for a missing picture, the picture file of each
// display kind, and the key that ends it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "viewer/pcxencode.h"
#include "viewer_testing.h"

namespace {

using namespace viewertest;
using viewer::PcxPicture;

// Both texts are compared at full length, 75 characters here and 28 in kAnyKey with its outer
// blanks. ShowsMissingMessage holds these lengths as plain numbers, so a changed text needs them
// changed too.
const char kMissing[] = "Grafikdatei ist zwar eingetragen, aber auf der Festplatte nicht vorhanden !";
const char kAnyKey[] = " - Weiter mit jeder Taste - ";

// A 16-colour picture of 640 x 480; each seed gives a different one.
std::string Picture(unsigned seed) {
  PcxPicture pic;
  pic.width = 640;
  pic.height = 480;
  // The one seed drives the pixels and the palette and nothing else varies, so a test can build
  // the expected picture again from the seed alone.
  pic.pixels = Pattern(640, 480, 16, seed);
  pic.headerPalette = RandomPalette<16>(seed);
  return viewer::EncodePcx(pic);
}

bool ShowsMissingMessage(const testsupport::ScreenShot& s) {
  return s.Text(14, 2, 75) == kMissing && s.Text(16, 26, 28) == kAnyKey;
}

// With 0 x 0 left out no pixel is exempt, so the whole image must be black.
bool IsBlack(const viewer::RgbImage& img) { return BlackOutside(img, 0, 0); }

// The expected result is chosen in this order: blackScreen, then shownSeed 0 for the message, then
// the picture of shownSeed. With blackScreen set, shownSeed is not looked at.
struct NameCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, unsigned>> files;  // path from the program directory, picture seed
  unsigned shownSeed;  // 0: the missing-picture message
  bool blackScreen = false;  // found, but the file opened shows nothing
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NameCase.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

// Where a row has two files their seeds differ: in the last row BILD.1.PCX has 9 and BILD.1 has
// 10, so the expected 10 tells which was opened.
const NameCase kNameCases[] = {
    {"the trainer's title picture", {"titel"}, {{"TITEL.PCX", 1}}, 1},
    {"names are matched without regard to case", {"titel"}, {{"titel.pcx", 2}}, 2},
    {"leading blanks are removed", {"  Bild"}, {{"BILD.PCX", 3}}, 3},
    {"the command tail joins the arguments", {"a", "b"}, {{"A B.PCX", 4}}, 4},
    {"no name looks for .PCX", {}, {}, 0},
    {"no name shows a file named .PCX", {}, {{".PCX", 5}}, 5},
    {"a name with its extension gets a second one", {"BILD.PCX"}, {{"BILD.PCX", 6}}, 0},
    {"a missing picture", {"fehlt"}, {{"TITEL.PCX", 7}}, 0},
    {"a name typed with an umlaut (UTF-8 command line)", {"bildü"}, {{"BILDÜ.PCX", 11}}, 11},
    {"a name never leaves the program directory", {"../aussen"}, {{"../AUSSEN.PCX", 8}}, 0},
    // NAME.PCX is looked for, but a name with a "." is opened as it is.
    {"a name with a dot is found with .PCX and opened without", {"bild.1"}, {{"BILD.1.PCX", 9}}, 0, true},
    {"a name with a dot opens the file of that name", {"bild.1"}, {{"BILD.1.PCX", 9}, {"BILD.1", 10}}, 10},
};

class PictureNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PictureNameTest, ShowsTheNamedFileOrTheMessage) {
  const NameCase& c = GetParam();
  testsupport::TempDir dir;
  // The program directory is a folder of its own so that ../AUSSEN.PCX can exist one level up and
  // still lie inside the temporary directory.
  ASSERT_EQ(::mkdir(dir.File("prog").c_str(), 0755), 0);
  for (auto& [name, seed] : c.files) dir.Write("prog/" + name, Picture(seed));
  ViewerRun run = RunViewer(dir, c.args, "snapshot\nEnter\n", {}, "prog");
  // The first screen is the snapshot before Enter, the second the text screen afterwards. Both are
  // indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(run.screens.size(), 2u) << run.errorOutput;
  ASSERT_TRUE(run.picture.has_value());
  EXPECT_EQ(run.picture->width, 640);
  EXPECT_EQ(run.picture->height, 480);
  if (c.blackScreen) {
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(ShowsMissingMessage(run.screens[0]));
    EXPECT_TRUE(IsBlack(*run.picture));
  } else if (c.shownSeed == 0) {
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(ShowsMissingMessage(run.screens[0])) << run.screens[0].Row(14);
    EXPECT_EQ(run.screens[0].Attr(14, 2), 15);
    EXPECT_TRUE(IsBlack(*run.picture));
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(ShowsMissingMessage(run.screens[0]));
    // The expected image comes from the viewer's own decoder, so this checks which file was opened
    // and what was put out, not the decoding itself.
    Difference d = Compare(*run.picture, DecodeOwn(Picture(c.shownSeed)), 640, 480);
    EXPECT_EQ(d.count, 0) << d.first;
  }
  // The text screen is given back empty.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.screens[1].Row(row), std::string(80, ' ')) << row;
}

INSTANTIATE_TEST_SUITE_P(CommandTail, PictureNameTest, ::testing::ValuesIn(kNameCases));

// The picture file holds the whole screen of the display kind.
TEST(PictureFile, HoldsTheScreenOfEachKind) {
  struct Case {
    const char* what;
    int width, height, bitsPerPixel, planes;
    int screenWidth, screenHeight;
  } cases[] = {
      {"16 colours, 640 x 480", 640, 480, 1, 4, 640, 480},
      {"16 colours, 640 x 350", 640, 350, 1, 4, 640, 350},
      {"4 colours, 320 x 200", 320, 200, 2, 1, 320, 200},
      {"256 colours, 320 x 200", 320, 200, 8, 1, 320, 200},
      {"2 colours, 640 x 200", 640, 200, 1, 1, 640, 200},
      {"a smaller 256-colour picture", 320, 120, 8, 1, 320, 200},
      {"Hercules: the screen stays black", 720, 348, 1, 1, 640, 480},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    PcxPicture pic;
    pic.width = c.width;
    pic.height = c.height;
    pic.bitsPerPixel = c.bitsPerPixel;
    pic.planes = c.planes;
    // Four planes of one bit give 16 colours; otherwise 1 bit gives 2, 2 bits give 4 and 8 bits
    // 256, cut to 200 below. That still leaves 192 to 199, which PCX has to write as runs even
    // when they stand alone.
    int colours = c.planes == 4 ? 16 : (1 << c.bitsPerPixel);
    if (colours > 200) colours = 200;
    pic.pixels = Pattern(c.width, c.height, colours, 11);
    pic.headerPalette = viewer::StandardPalette();
    pic.endPalette = RandomPalette<256>(3);
    std::string file = viewer::EncodePcx(pic);
    dir.Write("BILD.PCX", file);
    ViewerRun run = RunViewer(dir, {"bild"}, "Enter\n");
    EXPECT_EQ(run.status, 0) << c.what;
    ASSERT_TRUE(run.picture.has_value()) << c.what;
    EXPECT_EQ(run.picture->width, c.screenWidth) << c.what;
    EXPECT_EQ(run.picture->height, c.screenHeight) << c.what;
    Difference d = Compare(*run.picture, DecodeOwn(file), c.screenWidth, c.screenHeight);
    EXPECT_EQ(d.count, 0) << c.what << ": " << d.first;
    // Two black images would agree in the comparison above, so the kinds that can be shown must
    // also have a pixel that is not black.
    if (c.width == 720) EXPECT_TRUE(IsBlack(*run.picture)) << c.what;
    else EXPECT_FALSE(IsBlack(*run.picture)) << c.what;
  }
}

TEST(PictureFile, NotRunLengthEncodedGivesABlackScreen) {
  testsupport::TempDir dir;
  std::string file = Picture(9);
  // Byte 2 of a PCX header names the encoding, 1 for run length. The rest of the file stays as
  // encoded, so the black screen comes from this byte alone.
  file[2] = 0;
  dir.Write("BILD.PCX", file);
  ViewerRun run = RunViewer(dir, {"bild"}, "snapshot\nEnter\n");
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(run.picture.has_value());
  EXPECT_EQ(run.picture->width, 640);
  EXPECT_EQ(run.picture->height, 480);
  EXPECT_TRUE(IsBlack(*run.picture));
  ASSERT_FALSE(run.screens.empty());
  EXPECT_FALSE(ShowsMissingMessage(run.screens[0]));
}

TEST(Keys, AnyKeyEndsTheViewerAfterEmptyPolls) {
  struct Case {
    const char* what;
    std::string keys;
    // Status 3 sets a key script that ran out apart from a key press, which gives 0.
    int status;
  } cases[] = {
      {"a key after a while", "sleep 2\nsleep 3\ntext x\n", 0},
      {"an extended key", "F10\n", 0},
      {"Esc", "Esc\n", 0},
      {"no key at all: the keys run out", "", 3},
  };
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    dir.Write("TITEL.PCX", Picture(1));
    ViewerRun run = RunViewer(dir, {"titel"}, c.keys);
    EXPECT_EQ(run.status, c.status) << c.what << run.errorOutput;
    // The picture file is there even when the keys ran out.
    ASSERT_TRUE(run.picture.has_value()) << c.what;
    EXPECT_EQ(Compare(*run.picture, DecodeOwn(Picture(1)), 640, 480).count, 0) << c.what;
  }
}

}  // namespace
