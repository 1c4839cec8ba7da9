#include "toolkit/vertmenu.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"

namespace {

using namespace console;
using toolkit::VERTMENU;

std::vector<std::string> Entries(int n) {
  std::vector<std::string> items;
  for (int i = 1; i <= n; ++i) items.push_back("Eintrag " + std::to_string(i));
  return items;
}

// A menu in the polling form: opened at (row, col) with action 1, then one
// call per further key of the script.
struct Menu {
  std::vector<std::string> items;
  int choice = 1;
  int width = 12;
  int rowLimit = 24;
  std::string key;
  int action = toolkit::action::kOpen;
  DisplayConfig config{};

  // Opens the menu with the first key and feeds the rest one call each;
  // the last `spare` steps of the script are left for the test.
  void Run(int row, int col, const std::string& script, std::size_t spare = 0) {
    auto steps = ParseKeyScript(script).steps;
    const std::size_t keys = steps.size() - spare;
    Install(std::make_unique<ScriptedBackend>(steps, 0));
    toolkit::ResetVertmenu();
    PrintAt(std::string(kCells, '.'), 1, 1, 30);  // a background to restore
    Locate(row, col);
    for (std::size_t i = 0; i < keys; ++i) {
      VERTMENU(items, choice, width, rowLimit, key, action, config);
      if (action == toolkit::action::kSelected) break;
    }
  }
  void Close() {
    action = toolkit::action::kClose;
    VERTMENU(items, choice, width, rowLimit, key, action, config);
  }
};

std::string Text(int row, int col, int count) { return ReadScreenText(row, col, count); }

TEST(Vertmenu, FiveEntriesDrawAFrameWithoutScrollBar) {
  Menu m;
  m.items = Entries(5);
  m.Run(6, 10, "Down\n");
  // Frame rows 6..12, columns 10..25 (width 12 + 4).
  EXPECT_EQ(Text(6, 10, 16), "╔"_cp + std::string(14, "═"_cp[0]) + "╗"_cp);
  EXPECT_EQ(Text(12, 10, 16), "╚"_cp + std::string(14, "═"_cp[0]) + "╝"_cp);
  for (int r = 7; r <= 11; ++r) {
    EXPECT_EQ(Text(r, 10, 2), "║ "_cp) << r;
    EXPECT_EQ(Text(r, 25, 1), "║"_cp) << r;
    EXPECT_EQ(Text(r, 12, 12), m.items[static_cast<std::size_t>(r - 7)].substr(0, 12) + std::string(12 - m.items[0].size(), ' '));
  }
  EXPECT_EQ(Text(13, 10, 1), ".");
  // Shadow: two columns right of rows 7..12 and row 13 from column 12 to 27.
  EXPECT_EQ(ScreenAttrAt(7, 26), 8);
  EXPECT_EQ(ScreenAttrAt(12, 27), 8);
  EXPECT_EQ(ScreenAttrAt(6, 26), 30);
  EXPECT_EQ(ScreenAttrAt(13, 12), 8);
  EXPECT_EQ(ScreenAttrAt(13, 27), 8);
  EXPECT_EQ(ScreenAttrAt(13, 11), 30);
  EXPECT_EQ(Text(13, 12, 1), ".");  // the shadow keeps the characters
  // Down moved the highlight to entry 2: columns 11..24 of row 8.
  EXPECT_EQ(m.choice, 2);
  EXPECT_EQ(m.action, toolkit::action::kContinue);
  EXPECT_EQ(ScreenAttrAt(8, 11), 31);
  EXPECT_EQ(ScreenAttrAt(8, 24), 31);
  EXPECT_EQ(ScreenAttrAt(8, 25), 112);
  EXPECT_EQ(ScreenAttrAt(7, 11), 112);
  EXPECT_EQ(CursorRow(), 8);
  EXPECT_EQ(CursorColumn(), 12);
  m.Close();
  EXPECT_EQ(Text(6, 10, 18), std::string(18, '.'));
  EXPECT_EQ(ScreenAttrAt(13, 12), 30);
}

TEST(Vertmenu, ThirtyEntriesScrollWithBarAndPositionMark) {
  Menu m;
  m.items = Entries(30);
  m.Run(6, 10, "Up\n");
  // Entry rows 7..23 (17 visible); the bar replaces the right border.
  const int reverse = 7;  // 112 with foreground and background swapped
  EXPECT_EQ(m.choice, 1);  // cursor up on entry 1 of a scrolling list does nothing
  EXPECT_EQ(ScreenCharAt(7, 25), 24);
  EXPECT_EQ(ScreenCharAt(23, 25), 25);
  EXPECT_EQ(ScreenAttrAt(7, 25), reverse);
  EXPECT_EQ(Text(24, 10, 1), "╚"_cp);
  EXPECT_EQ(Text(23, 12, 11), "Eintrag 17 ");
  // Mark for choice 1: row (1 * 14) \ 29 + 7 + 1 = 8.
  EXPECT_EQ(ScreenCharAt(8, 25), 8);
  EXPECT_EQ(ScreenAttrAt(8, 25), 112);
  EXPECT_EQ(Text(9, 25, 1), "▓"_cp);
  EXPECT_EQ(ScreenAttrAt(9, 25), reverse);
}

struct KeyCase {
  const char* keys;
  int choice;      // highlighted entry afterwards
  int firstShown;  // entry on row 7
};

TEST(Vertmenu, ScrollingKeysMoveWindowAndHighlight) {
  const KeyCase cases[] = {
      {"End\n", 30, 14},
      {"PgDn\n", 14, 14},              // the last full window, not 18..34
      {"PgDn\nPgDn\n", 14, 14},
      {"Down\nDown\nPgDn\n", 16, 14},  // the highlight keeps its row
      {"End\nPgUp\n", 17, 1},
      {"End\nHome\n", 1, 1},
      {"End\nUp\n", 29, 14},
      {"PgDn\nUp\n", 13, 13},          // stepping above the window scrolls it
  };
  for (const auto& c : cases) {
    Menu m;
    m.items = Entries(30);
    m.Run(6, 10, c.keys);
    EXPECT_EQ(m.choice, c.choice) << c.keys;
    EXPECT_EQ(Text(7, 12, 12), "Eintrag " + std::to_string(c.firstShown) + (c.firstShown < 10 ? "   " : "  "))
        << c.keys;
    const int row = 7 + c.choice - c.firstShown;
    EXPECT_EQ(ScreenAttrAt(row, 11), 31) << c.keys;
    EXPECT_EQ(CursorRow(), row) << c.keys;
    // Only one highlighted row.
    int highlighted = 0;
    for (int r = 7; r <= 23; ++r) highlighted += ScreenAttrAt(r, 11) == 31;
    EXPECT_EQ(highlighted, 1) << c.keys;
    // The mark stands where the choice says, and only there.
    const int mark = (c.choice * 14) / 29 + 8;
    for (int r = 8; r <= 22; ++r) EXPECT_EQ(ScreenCharAt(r, 25), r == mark ? 8 : "▓"_cp[0] & 0xFF) << c.keys << r;
  }
}

TEST(Vertmenu, EndOfThirtyShowsEntriesFourteenToThirty) {
  Menu m;
  m.items = Entries(30);
  m.Run(6, 10, "End\n");
  for (int r = 7; r <= 23; ++r)
    EXPECT_EQ(Text(r, 12, 10), ("Eintrag " + std::to_string(r + 7)).substr(0, 10)) << r;
  EXPECT_EQ(ScreenAttrAt(23, 11), 31);
  EXPECT_EQ(ScreenAttrAt(7, 11), 112);  // repaint kept the colours of the rows
}

TEST(Vertmenu, NonScrollingListWrapsAround) {
  const KeyCase cases[] = {{"Up\n", 5, 1}, {"End\nDown\n", 1, 1}, {"Down\nDown\nUp\n", 2, 1}};
  for (const auto& c : cases) {
    Menu m;
    m.items = Entries(5);
    m.Run(6, 10, c.keys);
    EXPECT_EQ(m.choice, c.choice) << c.keys;
    EXPECT_EQ(ScreenAttrAt(6 + c.choice, 11), 31) << c.keys;
  }
}

TEST(Vertmenu, FirstLetterSearch) {
  struct LetterCase {
    const char* keys;
    int choice;
  };
  const LetterCase cases[] = {
      {"text x\n", 1},          // no entry begins with x
      {"text b\n", 2},          // Birne
      {"text bb\n", 4},         // then Banane
      {"text bbb\n", 2},        // and round again
      {"text K\n", 3},          // upper or lower case
      {"text KK\n", 5},
      {"End\ntext a\n", 1},     // wraps once to 1
  };
  for (const auto& c : cases) {
    Menu m;
    m.items = {"Apfel", "Birne", "Kirsche", "Banane", "kiwi"};
    m.Run(6, 10, c.keys);
    EXPECT_EQ(m.choice, c.choice) << c.keys;
  }
  // In a scrolling list the window follows the found entry.
  Menu m;
  m.items = Entries(30);
  m.items[24] = "Zitrone";
  m.Run(6, 10, "text z\n");
  EXPECT_EQ(m.choice, 25);
  EXPECT_EQ(Text(23, 12, 7), "Zitrone");
}

TEST(Vertmenu, SeparatorsBecomeLinesAndAreSteppedOver) {
  Menu m;
  m.items = {"Eins", "-", "Zwei", "", "Drei", "", ""};  // empty entries before the last count
  m.Run(6, 10, "Down\n");
  EXPECT_EQ(m.items[1], std::string(12, "─"_cp[0]));
  EXPECT_EQ(Text(8, 12, 12), std::string(12, "─"_cp[0]));
  EXPECT_EQ(m.choice, 3);
  EXPECT_EQ(Text(12, 10, 1), "╚"_cp);  // five entries: rows 7..11
  m.choice = 1;
  m.Run(6, 10, "Down\nUp\n");
  EXPECT_EQ(m.choice, 1);
}

TEST(Vertmenu, EnterAndEscEndTheSelection) {
  // Polling form: action 4 and the frame stays until the close call.
  Menu m;
  m.items = Entries(5);
  m.Run(6, 10, "Down\nEnter\nDown\n");
  EXPECT_EQ(m.action, toolkit::action::kSelected);
  EXPECT_EQ(m.key, "\r");
  EXPECT_EQ(m.choice, 2);
  EXPECT_TRUE(CursorVisible());
  EXPECT_EQ(Text(6, 10, 1), "╔"_cp);
  m.Close();
  EXPECT_EQ(Text(6, 10, 1), ".");
  EXPECT_EQ(m.key, "\r");  // the close keeps the key that ended the selection
  m.Close();  // closing again changes nothing
  EXPECT_EQ(Text(6, 10, 1), ".");

  // A call without a waiting key returns at once with an empty key.
  Menu idle;
  idle.items = Entries(5);
  idle.Run(6, 10, "sleep 1\nEsc\n");
  EXPECT_EQ(idle.action, toolkit::action::kSelected);
  EXPECT_EQ(idle.key, "\x1b");

  // A list without entries ends the same way (a size file without an item).
  Menu none;
  none.items = {"", ""};
  none.Run(6, 10, "Down\nEnd\nEnter\n");
  EXPECT_EQ(none.action, toolkit::action::kSelected);
  EXPECT_EQ(none.key, "\r");
  EXPECT_TRUE(CursorVisible());
  none.Close();
  EXPECT_EQ(Text(6, 10, 18), std::string(18, '.'));

  // Modal form: reads until Enter or Esc and restores the screen.
  Install(std::make_unique<ScriptedBackend>(ParseKeyScript("Down\nDown\nEsc\n").steps, 0));
  toolkit::ResetVertmenu();
  PrintAt(std::string(kCells, '.'), 1, 1, 30);
  Locate(3, 40);
  std::vector<std::string> items = Entries(5);
  int choice = 7, action = toolkit::action::kModal;  // beyond n: starts on 1
  std::string key;
  DisplayConfig config{};
  VERTMENU(items, choice, 8, 0, key, action, config);
  EXPECT_EQ(choice, 3);
  EXPECT_EQ(key, "\x1b");
  EXPECT_EQ(action, toolkit::action::kModal);
  EXPECT_EQ(Text(3, 40, 14), std::string(14, '.'));
}

TEST(Vertmenu, OpeningAgainWhileOpenGivesBackTheFirstArea) {
  // Action 4 passed back counts as an open; so does a new open elsewhere.
  for (const int again : {toolkit::action::kSelected, toolkit::action::kOpen}) {
    Menu m;
    m.items = Entries(5);
    m.Run(6, 10, "Enter\nsleep 1\n", 1);
    ASSERT_EQ(m.action, toolkit::action::kSelected);
    Locate(3, 40);
    m.action = again;
    VERTMENU(m.items, m.choice, m.width, m.rowLimit, m.key, m.action, m.config);
    EXPECT_EQ(Text(3, 40, 1), "╔"_cp) << again;
    EXPECT_EQ(Text(6, 10, 16), std::string(16, '.')) << again;  // the first frame is gone
    m.Close();
    for (int r = 1; r <= kRows; ++r) EXPECT_EQ(Text(r, 1, kColumns), std::string(kColumns, '.')) << again << " " << r;
    EXPECT_EQ(ScreenAttrAt(13, 12), 30) << again;  // the first shadow too
  }
}

TEST(Vertmenu, RowLimitShortensTheList) {
  Menu m;
  m.items = Entries(10);
  m.rowLimit = 12;  // entries on rows 7..11, bottom line on 12
  m.Run(6, 10, "End\n");
  EXPECT_EQ(Text(12, 10, 1), "╚"_cp);
  EXPECT_EQ(ScreenCharAt(7, 25), 24);
  EXPECT_EQ(Text(11, 12, 10), "Eintrag 10");
  EXPECT_EQ(Text(7, 12, 10), "Eintrag 6 ");
}

TEST(Vertmenu, RedisplayDrawsTheMenuAgainOverARestoredScreen) {
  Menu m;
  m.items = Entries(30);
  m.Run(6, 10, "End\nsleep 1\n", 1);
  SaveScreen(2);
  PrintAt(std::string(kCells, ' '), 1, 1, 7);
  m.action = toolkit::action::kRedisplay;
  VERTMENU(m.items, m.choice, m.width, m.rowLimit, m.key, m.action, m.config);
  EXPECT_EQ(m.action, toolkit::action::kContinue);
  EXPECT_EQ(Text(23, 12, 10), "Eintrag 30");
  EXPECT_EQ(ScreenAttrAt(23, 11), 31);
  EXPECT_EQ(ScreenCharAt(22, 25), 8);
}

}  // namespace
