// The viewer in a real terminal (tmux): the picture fills the terminal with
// half blocks in its colours, a key ends it, and the trainer's main screen
// comes back after the title picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tmux.h"
#include "viewer/pcxencode.h"
#include "viewer_testing.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

// 640 x 480 in four quarters: red, blue / green, white.  In the 256-colour
// palette these are 196, 21 / 46, 231.
std::string Quarters() {
  viewer::PcxPicture pic;
  pic.width = 640;
  pic.height = 480;
  pic.headerPalette[1] = {255, 0, 0};
  pic.headerPalette[2] = {0, 0, 255};
  pic.headerPalette[3] = {0, 255, 0};
  pic.headerPalette[4] = {255, 255, 255};
  pic.pixels.resize(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) pic.pixels[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>(1 + (x >= 320) + 2 * (y >= 240));
  return viewer::EncodePcx(pic);
}

const char kHalfBlock[] = "▀";

std::string Viewer() { return "COLORTERM= " + testsupport::BinDir() + "/savga"; }

TEST(SavgaTerminal, ThePictureFillsTheTerminalUntilAKey) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  struct Size {
    int width, height;
  } sizes[] = {{80, 25}, {132, 43}};
  for (const auto& size : sizes) {
    TempDir dir;
    dir.Write("TITEL.PCX", Quarters());
    TmuxSession tmux(dir.Path(), Viewer() + " titel", size.width, size.height);
    ASSERT_TRUE(tmux.WaitFor(kHalfBlock)) << size.width;
    // The picture arrives in one write; wait until its last row is there.
    ASSERT_TRUE(tmux.WaitFor(std::string(kHalfBlock) + kHalfBlock + kHalfBlock, 5));
    std::vector<std::vector<testsupport::TermCell>> cells;
    for (int attempt = 0; attempt < 50; ++attempt) {
      cells = tmux.CaptureCells();
      if (cells.size() >= static_cast<std::size_t>(size.height) &&
          cells[static_cast<std::size_t>(size.height - 1)][0].ch == kHalfBlock)
        break;
      usleep(20000);
    }
    ASSERT_GE(cells.size(), static_cast<std::size_t>(size.height));
    const auto& top = cells.front();
    const auto& bottom = cells[static_cast<std::size_t>(size.height - 1)];
    EXPECT_EQ(top[0].ch, kHalfBlock);
    EXPECT_EQ(top[0].fg, 196);
    EXPECT_EQ(top[0].bg, 196);
    EXPECT_EQ(bottom[0].fg, 46);
    EXPECT_EQ(bottom[0].bg, 46);
    if (size.width == 80) {
      EXPECT_EQ(top[79].fg, 21);
      EXPECT_EQ(bottom[79].bg, 231);
    }
    // Every cell of every row holds a half block.
    for (const auto& row : tmux.Capture()) {
      std::size_t blocks = 0;
      for (std::size_t p = row.find(kHalfBlock); p != std::string::npos; p = row.find(kHalfBlock, p + 1)) ++blocks;
      EXPECT_EQ(blocks, static_cast<std::size_t>(size.width));
    }
    tmux.SendKeys({"x"});
    EXPECT_EQ(tmux.WaitForExit(), 0);
    // The terminal is given back: the picture is gone (tmux may show the
    // program's last output a moment after its end).
    EXPECT_TRUE(tmux.WaitForGone(kHalfBlock)) << size.width << "\n" << testing::PrintToString(tmux.Capture());
  }
}

TEST(SavgaTerminal, MissingPictureMessageOnTheGraphicsTextGrid) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxSession tmux(dir.Path(), Viewer() + " fehlt");
  // The message comes with the picture: wait until it stands on its
  // graphics rows.
  const std::string message = kHalfBlock + std::string("Grafikdatei ist zwar eingetragen, aber auf der Festplatte nicht vorhanden !");
  ASSERT_TRUE(tmux.WaitFor("Taste"));
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto now = tmux.Capture();
    if (now.size() > 12 && now[10].find(message) != std::string::npos &&
        now[12].find(" - Weiter mit jeder Taste - ") != std::string::npos)
      break;
    usleep(50000);
  }
  auto rows = tmux.Capture();
  ASSERT_GE(rows.size(), 25u);
  // Rows 14 and 16 of the 30 text rows of the graphics screen fall on rows
  // 11 and 13 of a 25-row terminal.
  EXPECT_NE(rows[10].find(kHalfBlock + std::string("Grafikdatei ist zwar eingetragen, aber auf der Festplatte nicht vorhanden !")),
            std::string::npos)
      << rows[10];
  EXPECT_NE(rows[12].find(" - Weiter mit jeder Taste - "), std::string::npos) << rows[12];
  auto cells = tmux.CaptureCells();
  ASSERT_GE(cells.size(), 11u);
  EXPECT_EQ(cells[10][1].ch, "G");
  EXPECT_EQ(cells[10][1].fg, 15);
  EXPECT_EQ(cells[10][1].bg, 0);
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

TEST(SavgaTerminal, MissingPictureMessageReachesTheTerminalOnlyOnTheGraphicsGrid) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!viewertest::FindProgram("script")) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  // script keeps every byte the viewer writes to its terminal, so that a
  // message shown for a moment at the wrong place is seen too.
  TmuxSession tmux(dir.Path(), "script -q -e -f -c '" + Viewer() + " fehlt' terminal.log");
  ASSERT_TRUE(tmux.WaitFor("Taste"));
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  const std::string out = dir.Read("terminal.log");
  EXPECT_EQ(Occurrences(out, "Grafikdatei ist zwar eingetragen"), 1u);
  EXPECT_EQ(Occurrences(out, "Weiter mit jeder Taste"), 1u);
  // Rows 14 and 16 of the graphics grid on a 25-row terminal: 11 and 13.
  EXPECT_NE(out.find("\033[11;2H\033[0;97;40mGrafikdatei ist zwar eingetragen"), std::string::npos);
  EXPECT_NE(out.find("\033[13;26H\033[0;97;40m - Weiter mit jeder Taste - "), std::string::npos);
}

TEST(SavgaTerminal, HalfBlocksInTheColoursTheTerminalHas) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!viewertest::FindProgram("script")) GTEST_SKIP() << "script is not installed";
  struct Case {
    std::string env;
    int red, blue, green, white;  // the quarters' colours as tmux keeps them
    std::string sent, notSent;    // a colour sequence of the picture, and one of another kind
  } cases[] = {
      // TERM=xterm has 8 colours: red, blue, green and grey, no bright ones.
      {"TERM=xterm COLORTERM=", 1, 4, 2, 7, "\033[31m\033[41m", "8;5;"},
      {"TERM=tmux-256color COLORTERM=", 196, 21, 46, 231, "\033[38;5;196m", "8;2;"},
      {"TERM=tmux-256color COLORTERM=truecolor", -2, -2, -2, -2, "\033[38;2;255;0;0m", "8;5;"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.Write("TITEL.PCX", Quarters());
    TmuxSession tmux(dir.Path(), "script -q -e -f -c '" + c.env + " " + testsupport::BinDir() + "/savga titel' terminal.log");
    ASSERT_TRUE(tmux.WaitFor(std::string(kHalfBlock) + kHalfBlock + kHalfBlock)) << c.env;
    std::vector<std::vector<testsupport::TermCell>> cells;
    for (int attempt = 0; attempt < 50; ++attempt) {
      cells = tmux.CaptureCells();
      if (cells.size() >= 25 && cells[24][79].ch == kHalfBlock) break;
      usleep(20000);
    }
    ASSERT_GE(cells.size(), 25u) << c.env;
    if (c.red != -2) {  // tmux's capture of true colour is not parsed
      EXPECT_EQ(cells[0][0].fg, c.red) << c.env;
      EXPECT_EQ(cells[0][79].fg, c.blue) << c.env;
      EXPECT_EQ(cells[24][0].bg, c.green) << c.env;
      EXPECT_EQ(cells[24][79].bg, c.white) << c.env;
    }
    tmux.SendKeys({"x"});
    EXPECT_EQ(tmux.WaitForExit(), 0) << c.env;
    const std::string out = dir.Read("terminal.log");
    EXPECT_NE(out.find(c.sent), std::string::npos) << c.env;
    EXPECT_EQ(out.find(c.notSent), std::string::npos) << c.env;
  }
}

TEST(SavgaTerminal, TheTrainersTitlePictureGivesWayToItsMainScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("TITEL.PCX", Quarters());
  TmuxSession tmux(dir.Path(), "COLORTERM= " + testsupport::BinDir() + "/sapi_5a");
  ASSERT_TRUE(tmux.WaitFor(kHalfBlock)) << "the title picture";
  auto cells = tmux.CaptureCells();
  ASSERT_GE(cells.size(), 25u);
  EXPECT_EQ(cells[0][0].fg, 196);
  EXPECT_EQ(cells[24][79].bg, 231);
  tmux.SendKeys({"Space"});
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  auto rows = tmux.Capture();
  for (const auto& row : rows) EXPECT_EQ(row.find(kHalfBlock), std::string::npos) << row;
  ASSERT_GE(rows.size(), 25u);
  EXPECT_NE(rows[24].find("│   MENÜAUSWAHL MIT ←→ CURSORTASTEN - ZURÜCK MIT [ESC]   │"), std::string::npos);
  cells = tmux.CaptureCells();
  EXPECT_EQ(cells[23][10].ch, "█");
  EXPECT_EQ(cells[23][10].fg, 4);
}

TEST(SavgaTerminal, F3PicturesInASessionWithEachProtocol) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (!viewertest::FindProgram("script")) GTEST_SKIP() << "script is not installed";
  // tmux passes neither sixel nor kitty pictures on: the picture's bytes
  // are seen in the terminal's log, the screen afterwards in tmux.
  struct Case {
    std::string protocol;
    std::vector<std::string> sent;  // in this order
  } cases[] = {
      {"blocks", {kHalfBlock}},
      {"sixel", {"\033P0;1;0q\"1;1;"}},
      {"kitty", {"\033_Ga=T,f=24", "\033_Ga=d,d=I,i=1703,q=2\033\\"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    testsupport::WriteSessionFixture(dir);
    dir.Write("MOTOR.PCX", Quarters());
    TmuxSession tmux(dir.Path(), "script -q -e -f -c 'SAPIENTRON_PICTURE_PROTOCOL=" + c.protocol + " COLORTERM= " +
                                     testsupport::BinDir() + "/sapi_5a' terminal.log");
    ASSERT_NO_FATAL_FAILURE(testsupport::StartBankExamAsNewLearner(tmux));
    const std::vector<std::string> before = tmux.Capture();
    const std::size_t logBefore = dir.Read("terminal.log").size();

    tmux.SendKeys({"F3"});
    ASSERT_TRUE(tmux.WaitFor("motor")) << c.protocol;
    tmux.SendKeys({"Down", "Enter"});
    ASSERT_TRUE(tmux.WaitForGone("Bitte Ihre Eingabe")) << c.protocol;
    usleep(300000);
    tmux.SendKeys({"Space"});
    ASSERT_TRUE(tmux.WaitFor(" Bitte Ihre Eingabe: ")) << c.protocol;
    ASSERT_TRUE(tmux.WaitForGone(kHalfBlock)) << c.protocol;
    // The session screen as it was, but for the running clock.
    std::vector<std::string> after = tmux.Capture();
    ASSERT_EQ(after.size(), before.size()) << c.protocol;
    for (std::size_t r = 1; r < after.size(); ++r) EXPECT_EQ(after[r], before[r]) << c.protocol << " row " << r + 1;
    const std::string log = dir.Read("terminal.log").substr(logBefore);
    std::size_t at = 0;
    for (const std::string& part : c.sent) {
      at = log.find(part, at);
      EXPECT_NE(at, std::string::npos) << c.protocol << ": " << testing::PrintToString(part);
      if (at == std::string::npos) break;
    }
    for (const std::string& other : {std::string(kHalfBlock), std::string("\033P0;1;0q"), std::string("\033_Ga=T")})
      if (other != c.sent.front().substr(0, other.size())) {
        EXPECT_EQ(log.find(other), std::string::npos) << c.protocol;
      }
  }
}

}  // namespace
