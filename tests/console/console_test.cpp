/*
 * Drives the text screen functions on a scripted backend and checks the cells, colours, cursor,
 * keys and clock they leave behind. The functions work on one installed console, which Fresh
 * replaces, so a test starts from blank cells with attribute 7. WaitKey and PickList take their
 * keys from the script, and its sleep steps move the clock, which Fresh starts two seconds before
 * midnight. Rows and columns count from 1, and an attribute is 16 times the background plus the
 * foreground.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "console/terminal.h"
#include "services/cp437.h"

namespace {

using namespace console;

// A console over a scripted backend with the given keys, at 23:59:58.
void Fresh(const std::string& keys = "") {
  auto start = ParseScriptTime("22.12.2026 23:59:58");
  Install(std::make_unique<ScriptedBackend>(ParseKeyScript(keys).steps, *start));
}

TEST(TerminalColourCount, TrueColourWhenSaidElseTheDescribedCount) {
  struct Case {
    bool hasColours;
    int described;
    bool rgbFlag;
    const char* colorterm;
    int expected;
  } cases[] = {
      {true, 8, false, nullptr, 8},            // TERM=xterm
      {true, 16, false, "", 16},               // TERM=xterm-16color
      {true, 256, false, nullptr, 256},        // TERM=xterm-256color
      {true, 256, false, "truecolor", console::kTrueColour},
      {true, 256, false, "24bit", console::kTrueColour},
      {true, 256, false, "yes", 256},
      {true, 16777216, true, nullptr, console::kTrueColour},  // TERM=xterm-direct
      {true, 88, false, nullptr, 16},
      {false, 0, false, "truecolor", 0},       // no colours at all
  };
  // COLORTERM raises the count only with "truecolor" or "24bit" and only on a terminal that has
  // colours at all. A count that is not one of the usual steps goes down to the next one, so 88
  // becomes 16.
  for (const auto& c : cases)
    EXPECT_EQ(console::ColourCount(c.hasColours, c.described, c.rgbFlag, c.colorterm), c.expected)
        << c.described << " " << (c.colorterm ? c.colorterm : "(none)");
}

TEST(Console, FastPrintRunsOnIntoTheNextRowAndLeavesTheCursor) {
  Fresh();
  // Columns 75 to 80 take six of the ten characters, and the other four go to the start of row 2.
  // The cursor is set first to show that FastPrint starts there but does not move it.
  Locate(1, 75);
  FastPrint("ABCDEFGHIJ", 31);
  EXPECT_EQ(ReadScreenText(1, 75, 6), "ABCDEF");
  EXPECT_EQ(ReadScreenText(2, 1, 4), "GHIJ");
  EXPECT_EQ(ScreenAttrAt(2, 4), 31);
  EXPECT_EQ(ScreenAttrAt(2, 5), 7);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(CursorColumn(), 75);
}

TEST(Console, KeepAttributeAndPaintTouchOnlyTheirHalf) {
  Fresh();
  PrintAt("xyz", 5, 5, 30);
  // 255 is no colour here but means that the cells keep the one they have, so the 30 from the line
  // above stays.
  PrintAt("abc", 5, 5, 255);
  EXPECT_EQ(ReadScreenText(5, 5, 3), "abc");
  EXPECT_EQ(ScreenAttrAt(5, 6), 30);
  // The opposite half: only the attributes of columns 5 and 6 change, and column 7 keeps 30.
  PaintRect(5, 5, 5, 6, 79);
  EXPECT_EQ(ReadScreenText(5, 5, 3), "abc");
  EXPECT_EQ(ScreenAttrAt(5, 5), 79);
  EXPECT_EQ(ScreenAttrAt(5, 7), 30);
}

TEST(Console, ScrollRectUpMovesCellsAndBlanksCharactersOnly) {
  Fresh();
  // Row r gets the digit r and the attribute 16 + r, so each cell shows which row it came from.
  for (int r = 1; r <= 5; ++r) PrintAt(std::string(3, static_cast<char>('0' + r)), r, 1, 16 + r);
  // Scrolling by 0 rows changes nothing; it does not clear the rectangle.
  ScrollRectUp(1, 1, 5, 3, 0);
  EXPECT_EQ(ReadScreenText(1, 1, 3), "111");
  // Two rows up puts row 3 into row 1, with its attribute 16 + 3 = 19, and frees rows 4 and 5.
  ScrollRectUp(1, 1, 5, 3, 2);
  EXPECT_EQ(ReadScreenText(1, 1, 3), "333");
  EXPECT_EQ(ScreenAttrAt(1, 1), 19);
  EXPECT_EQ(ReadScreenText(3, 1, 3), "555");
  EXPECT_EQ(ReadScreenText(4, 1, 3), "   ");
  EXPECT_EQ(ReadScreenText(5, 1, 3), "   ");
  EXPECT_EQ(ScreenAttrAt(4, 1), 20);  // colours of the freed rows stay
  EXPECT_EQ(ScreenAttrAt(5, 2), 21);
  EXPECT_EQ(ReadScreenText(1, 4, 1), " ");  // outside the rectangle untouched
}

// Style 1 is single, 2 double, 3 has double horizontal and single vertical lines, and 4 the
// reverse. A larger value such as '*' is itself the character of the frame.
TEST(Console, DrawBoxStyles) {
  Fresh();
  DrawBox(1, 1, 3, 10, 2, 112);
  // The _cp texts are CP437 with one byte per character, so [0] is the whole line character and
  // can fill a string.
  EXPECT_EQ(ReadScreenText(1, 1, 10), "╔"_cp + std::string(8, "═"_cp[0]) + "╗"_cp);
  EXPECT_EQ(ReadScreenText(2, 1, 1), "║"_cp);
  EXPECT_EQ(ReadScreenText(2, 10, 1), "║"_cp);
  EXPECT_EQ(ReadScreenText(2, 2, 8), std::string(8, ' '));  // inside left alone
  EXPECT_EQ(ReadScreenText(3, 1, 10), "╚"_cp + std::string(8, "═"_cp[0]) + "╝"_cp);
  DrawBox(5, 1, 7, 3, 1, 112);
  EXPECT_EQ(ReadScreenText(5, 1, 3), "┌─┐"_cp);
  DrawBox(5, 5, 7, 7, 3, 112);
  EXPECT_EQ(ReadScreenText(7, 5, 3), "╘═╛"_cp);
  DrawBox(5, 9, 7, 11, 4, 112);
  EXPECT_EQ(ReadScreenText(6, 9, 1), "║"_cp);
  EXPECT_EQ(ReadScreenText(5, 10, 1), "─"_cp);
  DrawBox(5, 13, 7, 15, '*', 255);
  EXPECT_EQ(ReadScreenText(5, 13, 3), "***");
}

TEST(Console, SaveAndRestoreGiveBackTheExactCells) {
  Fresh();
  PrintAt("vorher", 10, 10, 31);
  SaveScreen(4);
  ClearScreen();
  PrintAt("nachher", 10, 10, 79);
  RestoreScreen(4);
  EXPECT_EQ(ReadScreenText(10, 10, 6), "vorher");
  EXPECT_EQ(ScreenAttrAt(10, 10), 31);
  CellBuffer buf;
  SaveRect(10, 10, 11, 12, buf);
  // Rows 10 to 11 and columns 10 to 12 with both ends included are 2 * 3 = 6 cells.
  ASSERT_EQ(buf.size(), 6u);
  ClearRect(10, 10, 11, 12, 0);
  RestoreRect(10, 10, 11, 12, buf);
  EXPECT_EQ(ReadScreenText(10, 10, 3), "vor");
}

// Filling and printing go several cells at a time; every cell of the
// rectangle or the text changes, none beside it, whatever the widths.
TEST(Console, FillRectAndPrintAtTouchExactlyTheirCells) {
  struct Rect {
    int top, left, bottom, right;
  };
  // Nearly the whole screen, a single column, a block at the right edge and part of the last row:
  // widths of 80, 1, 3 and 7 cells, so a fill in larger steps must also get its remainder right.
  for (Rect r : {Rect{2, 1, 24, 80}, Rect{3, 5, 4, 5}, Rect{1, 78, 3, 80}, Rect{25, 1, 25, 7}}) {
    Fresh();
    FillRect(r.top, r.left, r.bottom, r.right, 0xDB, 0x1E);
    for (int row = 1; row <= kRows; ++row)
      for (int col = 1; col <= kColumns; ++col) {
        const bool inside = row >= r.top && row <= r.bottom && col >= r.left && col <= r.right;
        ASSERT_EQ(ScreenCharAt(row, col), inside ? 0xDB : ' ') << row << "," << col;
        ASSERT_EQ(ScreenAttrAt(row, col), inside ? 0x1E : 7) << row << "," << col;
      }
  }
  // Length 0 must change nothing. The longest text ends in column 78, so the cells on both sides,
  // 69 and 79, are always among those checked.
  for (std::size_t length = 0; length <= 9; ++length) {
    Fresh();
    const std::string text = std::string("abcdefghi").substr(0, length);
    PrintAt(text, 7, 70, 0x4F);
    EXPECT_EQ(ReadScreenText(7, 69, 11), " " + text + std::string(10 - length, ' ')) << length;
    for (int col = 69; col <= 80; ++col)
      EXPECT_EQ(ScreenAttrAt(7, col), col >= 70 && col < 70 + static_cast<int>(length) ? 0x4F : 7) << col;
  }
}

TEST(Console, RestoreFromImageTakesRowsOfTheImageStride) {
  Fresh();
  ScreenImage image{};
  // Each cell gets a letter from its index, so a wrong offset or stride shows up as a wrong
  // letter: 81 gives D, 82 gives E and 161 gives F.
  for (int i = 0; i < kCells; ++i) image[static_cast<std::size_t>(i)] = Cell{static_cast<std::uint8_t>('A' + i % 26), 7};
  // The target is two columns wide but the image has rows of 80, so its second row starts at 81 +
  // 80 = 161 and not at 83.
  RestoreFromImage(2, 3, 3, 4, 80, image.data(), 81);  // cells 81, 82 and 161, 162
  const std::string expected = {static_cast<char>('A' + 81 % 26), static_cast<char>('A' + 82 % 26)};
  EXPECT_EQ(ReadScreenText(2, 3, 2), expected);
  EXPECT_EQ(ReadScreenText(3, 3, 1), std::string(1, static_cast<char>('A' + 161 % 26)));
}

TEST(Console, RevealImageEndsOnTheWholeImageAndTakesAboutAQuarterSecond) {
  Fresh();
  ScreenImage image{};
  for (auto& c : image) c = Cell{static_cast<std::uint8_t>(0xB1), 0x1E};
  double before = SecondsSinceMidnight();
  RevealImage(1, 1, 25, 80, image, 0);
  double took = SecondsSinceMidnight() - before;
  EXPECT_EQ(Screen(), image);
  // 20 * 6 * 0.00125 is 0.15 seconds on the scripted clock. Starting at 23:59:58, the reveal ends
  // before midnight, so the difference cannot become negative.
  EXPECT_NEAR(took, 20 * 6 * 0.00125, 1e-4);  // 20 steps of 6 units
}

TEST(Console, ClockWrapsAtMidnightAndStopsLeavingItsText) {
  // Two seconds pass before the first Enter and reach midnight. The third passes after the clock
  // was switched off, so the text must stay at 00:00:00.
  Fresh("sleep 1\nsleep 1\nEnter\nsleep 1\nEnter\n");
  SetClock(1, 72, 31, true);
  EXPECT_EQ(ReadScreenText(1, 72, 8), "23:59:58");
  EXPECT_EQ(ScreenAttrAt(1, 72), 31);
  EXPECT_EQ(WaitKey(), 13);
  EXPECT_EQ(ReadScreenText(1, 72, 8), "00:00:00");
  SetClock(1, 72, 31, false);
  EXPECT_EQ(WaitKey(), 13);
  EXPECT_EQ(ReadScreenText(1, 72, 8), "00:00:00");
}

TEST(Console, PickListPagesByColumns) {
  std::vector<std::string> items;
  for (int i = 1; i <= 70; ++i) {
    std::string s = std::to_string(i);
    s.resize(4, ' ');
    items.push_back(s);
  }
  Fresh("Down\nEnter\n");
  int count = 70, key = 0;
  // count goes in as the number of entries and comes back as the chosen one, here 64. A page has 3
  // columns of 21 rows, 63 entries, so moving past 63 shifts it by one whole column.
  PickList(items, 63, count, key, 112, 23, 21, 3, 1, 3, 1);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(count, 64);
  // After moving down from 63 the page shows 22..84: 22 at the top left.
  EXPECT_EQ(ReadScreenText(3, 1, 4), "22  ");
  EXPECT_EQ(ReadScreenText(3, 11, 4), "64  ");  // the third column starts with 64
  EXPECT_EQ(ScreenAttrAt(3, 11), 23);
  EXPECT_EQ(ReadScreenText(9, 11, 4), "70  ");
  EXPECT_EQ(ReadScreenText(10, 11, 4), "    ");  // entry 71 does not exist
  // An extended key other than the arrows ends the list with its code.
  Fresh("F1\n");
  // The call before left the chosen entry in count, so the number of entries has to be set again.
  count = 70;
  PickList(items, 1, count, key, 112, 23, 21, 3, 1, 3, 1);
  // Extended keys come back as the negative scan code, F1 as -59, while Enter is its plain code
  // 13. The highlight has not moved.
  EXPECT_EQ(key, -59);
  EXPECT_EQ(count, 1);
}

// Keys typed ahead (waiting before the call) and keys that come later, as
// a terminal delivers them; DropTypeAhead forgets the waiting ones.
class TypeAheadBackend : public ScriptedBackend {
 public:
  TypeAheadBackend(const std::string& ahead, const std::string& later)
      : ScriptedBackend(ParseKeyScript(later).steps, 1.8e9), ahead_(ParseKeyScript(ahead).steps) {}
  bool ReadKey(int timeoutMs, KeyEvent& event) override {
    // The waiting keys are served first; only when they are used up or dropped does the script of
    // the base class follow.
    if (next_ < ahead_.size()) {
      event = ahead_[next_++].key;
      return true;
    }
    return ScriptedBackend::ReadKey(timeoutMs, event);
  }
  // Moving the index to the end is enough, since ReadKey then goes straight to the later keys.
  void DropTypeAhead() override { next_ = ahead_.size(); }

 private:
  std::vector<ScriptStep> ahead_;
  std::size_t next_ = 0;
};

TEST(Console, WaitKeyDropsTypeAheadAndThePickListTakesIt) {
  Install(std::make_unique<TypeAheadBackend>("text a", "text b"));
  EXPECT_EQ(WaitKey(), 'b');

  // Cursor keys typed faster than the list redraws all move the highlight.
  std::vector<std::string> items{"eins", "zwei", "drei", "vier"};
  // There are no later keys, so a list that dropped the waiting ones would never see Enter. Three
  // times Down leads from entry 1 to 4.
  Install(std::make_unique<TypeAheadBackend>("Down\nDown\nDown\nEnter", ""));
  int count = 4, key = 0;
  PickList(items, 1, count, key, 112, 23, 21, 3, 1, 3, 1);
  EXPECT_EQ(key, 13);
  EXPECT_EQ(count, 4);
}

TEST(Console, PrintTextUsesTheColoursAndScrollsAtTheBottom) {
  Fresh();
  // Foreground 14 on background 1 gives 1 * 16 + 14 = 30.
  SetColour(14, 1);
  ClearScreen();
  PrintText("Hallo", true);
  EXPECT_EQ(ReadScreenText(1, 1, 5), "Hallo");
  EXPECT_EQ(ScreenAttrAt(1, 1), 30);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(CursorColumn(), 1);
  // The line end in the last row scrolls the screen, so the text moves up to row 24 and row 25 is
  // blank.
  Locate(25, 1);
  PrintText("unten", true);
  EXPECT_EQ(ReadScreenText(24, 1, 5), "unten");
  EXPECT_EQ(ReadScreenText(25, 1, 5), "     ");
}

TEST(Console, TimeTexts) {
  Fresh();
  // The date text has the month first, whereas the script time starts with the day.
  EXPECT_EQ(DateText(), "12-22-2026");
  EXPECT_EQ(TimeText(), "23:59:58");
  // Two seconds before midnight: 24 * 3600 - 2 = 86398.
  EXPECT_DOUBLE_EQ(SecondsSinceMidnight(), 86398);
}

}  // namespace
