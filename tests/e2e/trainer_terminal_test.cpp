#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support.h"
#include "tmux.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

std::string Trainer() { return testsupport::BinDir() + "/sapi_5a"; }

// The title picture's key, when the title picture waits for one.
bool PastTitlePicture(TmuxSession& tmux) {
  if (testsupport::TitleKey().empty()) return true;
  if (!tmux.WaitFor("Taste")) return false;
  tmux.SendKeys({"Space"});
  return true;
}

TEST(TrainerTerminal, ShowsTheMainScreenWithItsColours) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), Trainer());
  ASSERT_TRUE(PastTitlePicture(tmux)) << "title picture";
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  auto rows = tmux.Capture();
  ASSERT_GE(rows.size(), 25u);
  EXPECT_NE(rows[24].find("│   MENÜAUSWAHL MIT ←→ CURSORTASTEN - ZURÜCK MIT [ESC]   │"), std::string::npos);
  auto cells = tmux.CaptureCells();
  ASSERT_GE(cells.size(), 25u);
  // Row 24: a blue bar of full blocks; row 25: black on light grey.
  EXPECT_EQ(cells[23][10].ch, "█");
  EXPECT_EQ(cells[23][10].fg, 4);
  EXPECT_EQ(cells[24][20].fg, 0);
  EXPECT_EQ(cells[24][20].bg, 7);
  // The picture of bild.scr: light grey on blue.
  EXPECT_EQ(cells[11][40].ch, "▒");
  EXPECT_EQ(cells[11][40].bg, 4);
}

// A terminal smaller than 80 x 25 is first asked to grow (tmux keeps its
// pane's size); then it is refused with a hint how to get 25 rows.
TEST(TrainerTerminal, TooSmallTerminalGetsAClearMessage) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (auto [cols, rows] : {std::pair{60, 20}, std::pair{80, 24}}) {
    const std::string size = std::to_string(cols) + " x " + std::to_string(rows);
    SCOPED_TRACE(size);
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    TmuxSession tmux(dir.Path(), Trainer() + " 2>refusal", cols, rows);
    EXPECT_EQ(tmux.WaitForExit(), 1);
    const std::string refusal = dir.Read("refusal");
    EXPECT_NE(refusal.find("mindestens 80 x 25 Zeichen (hier " + size + ")."), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("Bitte das Fenster auf 25 Zeilen vergrößern"), std::string::npos) << refusal;
  }
}

TEST(TrainerTerminal, TerminalWithoutColoursIsRefused) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), "TERM=vt100 " + Trainer());
  ASSERT_TRUE(tmux.WaitFor("Nur mit EGA/VGA und FARBMONITOR verwendbar !"));
  tmux.SendKeys({"Enter"});
  EXPECT_EQ(tmux.WaitForExit(), 1);
  EXPECT_FALSE(dir.Exists("MASTER.DAX"));
}

TEST(TrainerTerminal, TerminationSignalGivesTheTerminalBack) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), Trainer());
  ASSERT_TRUE(PastTitlePicture(tmux)) << "title picture";
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL"));
  ::kill(tmux.ProgramPid(), SIGTERM);
  EXPECT_EQ(tmux.WaitForExit(), 128 + SIGTERM);
  // The alternate screen is left: the trainer's screen is gone.
  for (const auto& row : tmux.Capture()) EXPECT_EQ(row.find("MENÜAUSWAHL"), std::string::npos);
}

}  // namespace

// Braille displays and terminal screen readers follow the cursor: on every
// screen that waits for typed input it stands, visible, in the field where
// the next character goes.
TEST(TrainerTerminal, TheCursorStandsInTheFieldOfEveryInputScreen) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), Trainer());
  ASSERT_TRUE(PastTitlePicture(tmux)) << "title picture";
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  struct Step {
    std::vector<std::string> keys;
    const char* literal;
    const char* screen;  // the text the step waits for
    TmuxSession::Cursor cursor;
  } steps[] = {
      {{"Enter"}, "", "Name:", {4, 38, true}},
      {{}, "anna", "Name: anna", {4, 42, true}},
      {{"Enter"}, "", "Paßwort:", {8, 41, true}},
      {{}, "pw", "**", {8, 43, true}},
      {{"Enter"}, "", "EINGETRAGEN WERDEN", {0, 0, false}},
      {{}, "j", "MENÜAUSWAHL", {0, 0, false}},
      {{"Right"}, "", "GESAMTPRÜFUNG", {0, 0, false}},
      {{"Enter"}, "", "5 Fragen", {0, 0, false}},
      {{"Enter"}, "", "Bitte Ihre Eingabe:", {23, 27, true}},
      {{}, "1", "RICHTIG ? (J/N)", {23, 73, true}},
      {{}, "j", "Frage: 2 - 5", {23, 27, true}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.screen);
    tmux.SendKeys(s.keys);
    if (*s.literal) tmux.SendLiteral(s.literal);
    ASSERT_TRUE(tmux.WaitFor(s.screen));
    // The cursor is placed when the program next waits for a key.
    TmuxSession::Cursor now;
    for (int i = 0; i < 50; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      now = tmux.CursorNow();
      if (!s.cursor.shown ? !now.shown : now == s.cursor) break;
    }
    if (s.cursor.shown) {
      EXPECT_EQ(now.row, s.cursor.row);
      EXPECT_EQ(now.col, s.cursor.col);
    }
    EXPECT_EQ(now.shown, s.cursor.shown);
  }
}
