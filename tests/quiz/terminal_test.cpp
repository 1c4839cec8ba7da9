// A question session in a real terminal (tmux, 80 x 25): the calculator
// fed from the numeric keypad, a picture shown by the viewer and the
// session screen given back afterwards, the quit box with N and J.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support.h"
#include "tmux.h"
#include "viewer/pcxencode.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

const char kHalfBlock[] = "▀";

bool ScreenHas(TmuxSession& tmux, const std::string& text) {
  for (const auto& row : tmux.Capture())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(QuizTerminal, CalculatorPictureAndQuitInARunningSession) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (testsupport::TitleKey().empty()) GTEST_SKIP() << "no viewer built next to the trainer";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  testsupport::WriteSessionFixture(dir);
  viewer::PcxPicture picture;
  picture.width = 320;
  picture.height = 200;
  picture.pixels.assign(320 * 200, 4);
  picture.headerPalette = viewer::StandardPalette();
  dir.Write("MOTOR.PCX", viewer::EncodePcx(picture));

  TmuxSession tmux(dir.Path(), "COLORTERM= " + testsupport::BinDir() + "/sapi_5a");
  ASSERT_NO_FATAL_FAILURE(testsupport::StartBankExamAsNewLearner(tmux));
  const std::string question = tmux.Capture()[2];

  // F2 and the keypad: 12 + 3 and Enter give 15.00 on the tape; E closes.
  tmux.SendKeys({"F2"});
  ASSERT_TRUE(tmux.WaitFor("RECHNER"));
  tmux.SendKeys({"KP1", "KP2", "KP+", "KP3", "KPEnter"});
  ASSERT_TRUE(tmux.WaitFor("=         15.00"));
  ASSERT_TRUE(tmux.WaitFor("(W)EITER / (E)NDE"));
  tmux.SendLiteral("e");
  ASSERT_TRUE(tmux.WaitForGone("RECHNER"));
  EXPECT_EQ(tmux.Capture()[2], question);

  // F3, the second picture: the viewer takes over the terminal, and after
  // its key the session screen is there again, colours included.
  tmux.SendKeys({"F3"});
  ASSERT_TRUE(tmux.WaitFor("motor"));
  tmux.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(tmux.WaitFor(std::string(kHalfBlock) + kHalfBlock + kHalfBlock));
  EXPECT_FALSE(ScreenHas(tmux, "Bitte Ihre Eingabe"));
  tmux.SendKeys({"Space"});
  ASSERT_TRUE(tmux.WaitFor(" Bitte Ihre Eingabe: "));
  ASSERT_TRUE(tmux.WaitForGone(kHalfBlock));
  auto rows = tmux.Capture();
  EXPECT_EQ(rows[2], question);
  EXPECT_EQ(rows[24].rfind("█ F1 > ERLÄUTERUNG │  F2 > RECHNEN │  F3 > BILD │  F4 > INFO │  [ESC] > ZURÜCK", 0), 0u)
      << rows[24];
  auto cells = tmux.CaptureCells();
  EXPECT_EQ(cells[22][5].fg, 15);  // " Bitte Ihre Eingabe: ": white on red
  EXPECT_EQ(cells[22][5].bg, 1);
  EXPECT_EQ(cells[2][1].fg, 0);  // the question: black on green
  EXPECT_EQ(cells[2][1].bg, 2);

  // Esc, N: the same question; Esc, J: the main menu.
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("WIRKLICH BEENDEN ? (J/N)"));
  tmux.SendLiteral("n");
  ASSERT_TRUE(tmux.WaitForGone("WIRKLICH"));
  EXPECT_EQ(tmux.Capture()[2], question);
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitFor("WIRKLICH BEENDEN ? (J/N)"));
  tmux.SendLiteral("j");
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  EXPECT_FALSE(ScreenHas(tmux, "Bitte Ihre Eingabe"));
  EXPECT_FALSE(dir.Exists("ANNA.FEH"));
}

}  // namespace
