/*
 * Draws message boxes on an in-memory 80-column screen and compares cells, attributes and whole
 * screen images with what is expected. MSGBOX takes its top row from the cursor, so Locate has to
 * come before it, and it centres the box itself. A later call with width 0 puts the covered cells
 * back, which means the two calls share state kept in the toolkit. UseKeys clears that state and
 * must therefore come first. Line breaking is checked separately on WrapMessage, without a screen.
 */
#include <gtest/gtest.h>

#include "script.h"
#include "toolkit/msgbox.h"

namespace {

using namespace console;
using toolkit_test::TextAt;

// Frame and text in different colours, so each cell shows what drew it.
DisplayConfig BoxColours() {
  DisplayConfig c;
  c.boxAttr = 0x1E;
  c.itemAttr = 0x2F;
  return c;
}

// The box is four columns wider than the text: a frame and a blank on each side. 17 + 4 = 21
// leaves 59 free columns, 29 to the left and 30 to the right, so the frame stands in columns 30
// and 50 and the text in 32..48.
TEST(Msgbox, NamePromptGeometry) {
  toolkit_test::UseKeys("");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Locate(3, 1);
  toolkit::MSGBOX("Name:            ", 17, BoxColours());

  EXPECT_EQ(TextAt(3, 30, 21), "╔═══════════════════╗");
  EXPECT_EQ(TextAt(4, 30, 21), "║ Name:             ║");
  EXPECT_EQ(TextAt(5, 30, 21), "╚═══════════════════╝");
  EXPECT_EQ(ScreenAttrAt(3, 30), 0x1E);
  EXPECT_EQ(ScreenAttrAt(4, 50), 0x1E);
  EXPECT_EQ(ScreenAttrAt(4, 32), 0x2F);
  EXPECT_EQ(ScreenAttrAt(4, 48), 0x2F);  // the text's own trailing blanks
  // Shadow: columns 51..52 of rows 4..5 and row 6 from column 32 to 52.
  for (int r = 4; r <= 5; ++r)
    for (int c = 51; c <= 52; ++c) EXPECT_EQ(ScreenAttrAt(r, c), 8) << r << "," << c;
  for (int c = 32; c <= 52; ++c) EXPECT_EQ(ScreenAttrAt(6, c), 8) << c;
  // The shadow keeps the characters; cells around it are untouched.
  auto cell = [&](int r, int c) { return before[static_cast<std::size_t>((r - 1) * 80 + c - 1)]; };
  EXPECT_EQ(ScreenCharAt(6, 40), cell(6, 40).ch);
  // Neighbours on each side of the shadow, which begins one row below the top of the box and two
  // columns in from its left edge.
  for (auto [r, c] : {std::pair{3, 51}, {3, 52}, {4, 53}, {6, 31}, {6, 53}, {7, 40}, {4, 29}, {2, 40}})
    EXPECT_EQ(ScreenAttrAt(r, c), cell(r, c).attr) << r << "," << c;
  EXPECT_TRUE(toolkit::MessageBoxShown());
}

TEST(Msgbox, LoginRequestIsOneLineAcrossTheScreen) {
  toolkit_test::UseKeys("");
  Locate(3, 1);
  // The conversion gives one byte per character, so the umlaut counts once and size() equals the
  // number of cells.
  const std::string text = "Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !"_cp;
  ASSERT_EQ(text.size(), 58u);
  // Width 59 gives a box of 63 columns, 9..71, and the 58 characters start in column 11.
  toolkit::MSGBOX(text, 59, BoxColours());
  EXPECT_EQ(TextAt(3, 8, 2), " ╔");
  EXPECT_EQ(TextAt(3, 71, 1), "╗");
  EXPECT_EQ(TextAt(5, 9, 1), "╚");
  EXPECT_EQ(TextAt(5, 71, 1), "╝");
  EXPECT_EQ(ReadScreenText(4, 11, 58), text);
}

TEST(Msgbox, CloseRestoresOnceThenDoesNothing) {
  toolkit_test::UseKeys("");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Locate(10, 1);
  toolkit::MSGBOX("Eine Nachricht, die über mehrere Zeilen umbrochen werden muss."_cp, 20, BoxColours());
  EXPECT_NE(Screen(), before);
  toolkit::MSGBOX("", 0, BoxColours());
  EXPECT_EQ(Screen(), before);
  EXPECT_FALSE(toolkit::MessageBoxShown());
  // Changes a cell after the first close; a second restore from the old image would wipe it out.
  PrintAt("X", 11, 40, 7);
  const ScreenImage changed = Screen();
  toolkit::MSGBOX("", 0, BoxColours());
  EXPECT_EQ(Screen(), changed);
}

TEST(Msgbox, BoxAtTheFootOfTheScreenStaysOnIt) {
  toolkit_test::UseKeys("");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Locate(22, 1);
  // The box is not moved up: the text keeps rows 23..25, directly below the top edge in row 22.
  toolkit::MSGBOX("eins zwei drei", 5, BoxColours());  // three lines: rows 22..26 would be needed
  EXPECT_EQ(TextAt(23, 38, 4), "eins");
  EXPECT_EQ(TextAt(24, 38, 4), "zwei");
  EXPECT_EQ(TextAt(25, 38, 4), "drei");
  toolkit::MSGBOX("", 0, BoxColours());
  EXPECT_EQ(Screen(), before);
}

TEST(Msgbox, WordWrap) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  };
  // The blank at which a line breaks is dropped and further blanks stay on the line they follow:
  // of the three after "vorne" two remain. Blanks at the very start are lost.
  const Case cases[] = {
      {"Name:            ", 17, {"Name:            "}},
      {"kurz", 10, {"kurz"}},
      {"Der erste Satz. Der zweite Satz.", 16, {"Der erste Satz.", "Der zweite Satz."}},
      {"Der erste Satz. Der zweite Satz.", 15, {"Der erste Satz.", "Der zweite", "Satz."}},
      {"  vorne   und   hinten  ", 8, {"vorne  ", "und  ", "hinten  "}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},  // a word longer than the line loses nothing
  };
  for (const Case& c : cases) {
    auto lines = toolkit::WrapMessage(c.text, c.width);
    EXPECT_EQ(lines, c.lines) << c.text << " / " << c.width;
    for (auto& l : lines) {
      EXPECT_LE(static_cast<int>(l.size()), c.width) << c.text;
      EXPECT_TRUE(l.empty() || l[0] != ' ') << c.text;
    }
  }
  std::string many;
  for (int i = 0; i < 30; ++i) many += "wort ";
  // Each word fills a line, so 30 lines would come out; the result stops at 23, which with two
  // frame rows makes 25.
  EXPECT_EQ(toolkit::WrapMessage(many, 4).size(), 23u);
}

}  // namespace
