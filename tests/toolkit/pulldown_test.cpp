#include <gtest/gtest.h>

#include "script.h"
#include "toolkit/pulldown.h"

namespace {

using namespace console;
using toolkit::MenuStates;
using toolkit::MenuTexts;
using toolkit_test::TextAt;
namespace action = toolkit::action;

MenuTexts TrainerMenus() {
  MenuTexts t{};
  const std::vector<std::vector<std::string>> menus = {
      {"ANMELDUNG"_cp},
      {"PRÜFUNG"_cp, "GESAMTPRÜFUNG"_cp, "-", "STICHWORTE", "-", "THEMEN", "-", "KLAUSUR"},
      {"AUSWERTUNG", "BILDSCHIRM", "-", "LISTE", "-", "STATISTIK"},
      {"TEXTE", "LESEN", "VERZEICHNIS"},
      {"HILFE"},
      {"ENDE", "Nein", "Ja"},
  };
  for (std::size_t m = 0; m < menus.size(); ++m)
    for (std::size_t e = 0; e < menus[m].size(); ++e) t[e][m] = menus[m][e];
  return t;
}

DisplayConfig Colours() { return DisplayConfig{}; }  // 112 112 112 52 31

// A menu bar driven one call per script step, as the trainer drives it.
struct Bar {
  MenuTexts texts = TrainerMenus();
  MenuStates states{};
  DisplayConfig config = Colours();
  int menu = 0, choice = 0, action = action::kOpen;
  std::string key;

  void Step() { toolkit::PULLDOWN(texts, states, menu, choice, key, action, config); }
  // Calls until the script is used up (returns false) or a selection came.
  bool RunToSelection() {
    try {
      do Step();
      while (action != action::kSelected);
      return true;
    } catch (const ProgramExit&) {
      return false;
    }
  }
  // Makes exactly `calls` calls with action 3 after the first.
  void Calls(int calls) {
    for (int i = 0; i < calls; ++i) Step();
  }
};

TEST(Pulldown, BarAndFirstMenu) {
  toolkit_test::UseKeys("sleep 0");
  toolkit_test::FillPattern();
  Bar b;
  b.Step();
  EXPECT_EQ(b.action, action::kContinue);
  EXPECT_EQ(b.key, "");
  EXPECT_EQ(TextAt(1, 1, 56), " ANMELDUNG  PRÜFUNG  AUSWERTUNG  TEXTE  HILFE  ENDE     ");
  for (int c : {2, 13, 22, 34, 41, 48}) EXPECT_NE(ScreenCharAt(1, c), ' ') << c;
  // ANMELDUNG is highlighted with a blank on each side: columns 1..11.
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(ScreenAttrAt(1, c), 15) << c;
  for (int c = 12; c <= 80; ++c) EXPECT_EQ(ScreenAttrAt(1, c), 112) << c;
  // A menu without entries draws nothing below the bar.
  EXPECT_NE(TextAt(2, 1, 1), "╒");
  EXPECT_EQ(b.choice, 0);
  EXPECT_FALSE(CursorVisible());
}

TEST(Pulldown, DropDownLayout) {
  toolkit_test::UseKeys("Right");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Bar b;
  b.Step();
  ASSERT_EQ(b.menu, 1);
  EXPECT_EQ(b.choice, 1);
  // PRÜFUNG starts at column 13; its highlight and frame start at 12, w = 13.
  for (int c = 12; c <= 20; ++c) EXPECT_EQ(ScreenAttrAt(1, c), 15) << c;
  EXPECT_EQ(ScreenAttrAt(1, 11), 112);  // ANMELDUNG painted back
  EXPECT_EQ(TextAt(2, 12, 17), "╒═══════════════╕");
  EXPECT_EQ(TextAt(3, 12, 17), "│ GESAMTPRÜFUNG │");
  EXPECT_EQ(TextAt(4, 12, 17), "├───────────────┤");
  EXPECT_EQ(TextAt(5, 12, 17), "│ STICHWORTE    │");
  EXPECT_EQ(TextAt(9, 12, 17), "│ KLAUSUR       │");
  EXPECT_EQ(TextAt(10, 12, 17), "└───────────────┘");
  EXPECT_EQ(ScreenAttrAt(2, 12), 112);
  EXPECT_EQ(ScreenAttrAt(5, 14), 112);
  // Highlight of entry 1: row 3, columns 13..27 (inside the frame).
  EXPECT_EQ(ScreenAttrAt(3, 12), 112);
  for (int c = 13; c <= 27; ++c) EXPECT_EQ(ScreenAttrAt(3, c), 31) << c;
  EXPECT_EQ(ScreenAttrAt(3, 28), 112);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(CursorColumn(), 13);
  EXPECT_FALSE(CursorVisible());
  // Shadow: columns 29..30 of rows 3..11 and row 11 from column 14 to 28,
  // characters kept.
  auto old = [&](int r, int c) { return before[static_cast<std::size_t>((r - 1) * 80 + c - 1)]; };
  for (int r = 3; r <= 11; ++r)
    for (int c = 29; c <= 30; ++c) {
      EXPECT_EQ(ScreenAttrAt(r, c), 8) << r << "," << c;
      EXPECT_EQ(ScreenCharAt(r, c), old(r, c).ch);
    }
  for (int c = 14; c <= 28; ++c) EXPECT_EQ(ScreenAttrAt(11, c), 8) << c;
  for (auto [r, c] : {std::pair{2, 29}, {2, 31}, {11, 13}, {12, 20}, {3, 31}}) EXPECT_EQ(Screen()[(r - 1) * 80 + c - 1], old(r, c));
}

TEST(Pulldown, MovingInsideAMenu) {
  struct Case {
    const char* keys;
    int choice;
  };
  // Menu 1: entries 1, 3, 5, 7 can be chosen; 2, 4, 6 are separators.
  const Case cases[] = {
      {"Down", 3},          {"Down\nDown\nDown", 7}, {"Down\nDown\nDown\nDown", 1}, {"Up", 7},
      {"Up\nUp", 5},        {"End", 7},              {"End\nHome", 1},              {"text s", 3},
      {"text T", 5},        {"text k", 7},           {"text x", 1},                 {"text -", 1},
      {"Down\ntext g", 1},  {"PgDn", 1},             {"Ins", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    std::string keys = std::string("Right\n") + c.keys;
    toolkit_test::UseKeys(keys);
    Bar b;
    b.Calls(static_cast<int>(console::ParseKeyScript(keys).steps.size()));
    EXPECT_EQ(b.menu, 1);
    EXPECT_EQ(b.choice, c.choice);
    EXPECT_EQ(b.action, action::kContinue);
    // Exactly the chosen entry is highlighted.
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(ScreenAttrAt(e + 2, 20), e == c.choice ? 31 : 112) << e;
  }
}

TEST(Pulldown, MovingBetweenMenus) {
  const std::pair<const char*, int> cases[] = {
      {"Left", 5}, {"Right", 1}, {"Left\nRight", 0}, {"Right\nRight\nRight\nRight\nRight\nRight", 0},
      {"Right\nRight\nRight\nRight\nRight", 5},
  };
  for (auto [keys, menu] : cases) {
    SCOPED_TRACE(keys);
    toolkit_test::UseKeys(keys);
    toolkit_test::FillPattern();
    const ScreenImage before = Screen();
    Bar b;
    b.Calls(static_cast<int>(console::ParseKeyScript(keys).steps.size()));
    EXPECT_EQ(b.menu, menu);
    // The new menu starts on its first entry that can be chosen.
    EXPECT_EQ(b.choice, b.texts[1][static_cast<std::size_t>(menu)].empty() ? 0 : 1);
    // Only the current title is highlighted; drop-downs of earlier menus
    // are gone without a trace.
    int highlighted = 0;
    for (int c = 1; c <= 80; ++c) highlighted += ScreenAttrAt(1, c) == 15;
    EXPECT_EQ(highlighted, static_cast<int>(b.texts[0][static_cast<std::size_t>(menu)].size()) + 2);
    if (menu == 0) {
      for (int r = 2; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) ASSERT_EQ(Screen()[(r - 1) * 80 + c - 1], before[(r - 1) * 80 + c - 1]) << r << "," << c;
    }
  }
}

TEST(Pulldown, EndingTheSelection) {
  const std::tuple<const char*, int, int, std::string> cases[] = {
      {"Enter", 0, 0, "\r"},                 // ANMELDUNG: no entries, choice 0
      {"Right\nDown\nEnter", 1, 3, "\r"},
      {"Right\nEsc", 1, 1, "\x1b"},
      {"Left\nDown\nSpace", 5, 2, " "},
  };
  for (auto& [keys, menu, choice, key] : cases) {
    SCOPED_TRACE(keys);
    toolkit_test::UseKeys(keys);
    Bar b;
    ASSERT_TRUE(b.RunToSelection());
    EXPECT_EQ(b.menu, menu);
    EXPECT_EQ(b.choice, choice);
    EXPECT_EQ(b.key, key);
  }
}

TEST(Pulldown, PageKeysComeBackToTheCaller) {
  toolkit_test::UseKeys("Right\nPgDn\nPgUp");
  Bar b;
  b.Calls(2);
  EXPECT_EQ(b.action, action::kContinue);
  EXPECT_EQ(b.key, key::Extended(key::kPgDn));
  b.Step();
  EXPECT_EQ(b.key, key::Extended(key::kPgUp));
  EXPECT_EQ(b.choice, 1);
}

TEST(Pulldown, AltLetterSelectsWhenAltIsReleased) {
  // The key after an Alt key is the release (a call that finds no key).
  toolkit_test::UseKeys("Right\nAlt+T\nsleep 0");
  Bar b;
  b.Calls(2);
  EXPECT_EQ(b.action, action::kContinue);
  EXPECT_EQ(b.choice, 5);
  EXPECT_EQ(b.key, "T");
  b.Step();
  EXPECT_EQ(b.action, action::kSelected);
  EXPECT_EQ(b.key, "\r");
  EXPECT_EQ(b.choice, 5);

  // An Alt+letter that begins no entry moves nothing and selects nothing.
  toolkit_test::UseKeys("Right\nAlt+X\nsleep 0\nDown");
  Bar c;
  c.Calls(3);
  EXPECT_EQ(c.action, action::kContinue);
  EXPECT_EQ(c.choice, 1);
  c.Step();
  EXPECT_EQ(c.choice, 3);

  // Alt+digit and the letter typed plainly.
  toolkit_test::UseKeys("Left\nAlt+J\nsleep 0");
  Bar d;
  ASSERT_TRUE(d.RunToSelection());
  EXPECT_EQ(d.menu, 5);
  EXPECT_EQ(d.choice, 2);
}

TEST(Pulldown, SameFirstLetterAlternates) {
  Bar b;
  b.texts = MenuTexts{};
  b.texts[0][0] = "M";
  b.texts[1][0] = "Alpha";
  b.texts[2][0] = "Beta";
  b.texts[3][0] = "Anton";
  b.texts[4][0] = "Adler";
  b.states[4][0] = -1;  // inactive: skipped by letters and cursor keys
  toolkit_test::UseKeys("text a\ntext a\ntext a\nDown\nDown\nDown");
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    b.Step();
    seen.push_back(b.choice);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 3, 1, 2, 3}));
  EXPECT_EQ(b.key, key::Extended(key::kDown));
  EXPECT_EQ(ScreenAttrAt(6, 4), 52);  // "Adler" in the inactive colour
}

TEST(Pulldown, NothingToChoose) {
  Bar b;
  b.texts = MenuTexts{};
  b.texts[0][0] = "LEER";
  b.texts[0][1] = "ZWEI";
  b.texts[1][0] = "-";
  b.texts[2][0] = "Gesperrt";
  b.states[2][0] = -1;
  b.texts[1][1] = "Da";
  toolkit_test::UseKeys("Down\nUp\nHome\nEnd\ntext G\nRight\nLeft\nEnter");
  for (int i = 0; i < 5; ++i) {
    b.Step();
    EXPECT_EQ(b.choice, 0) << i;
  }
  EXPECT_EQ(TextAt(3, 1, 12), "├──────────┤");
  EXPECT_EQ(TextAt(4, 1, 12), "│ Gesperrt │");
  for (int c = 2; c <= 11; ++c) EXPECT_NE(ScreenAttrAt(4, c), 31);
  b.Step();
  EXPECT_EQ(b.menu, 1);
  EXPECT_EQ(b.choice, 1);
  b.Step();
  EXPECT_EQ(b.choice, 0);  // back on a menu with nothing to choose
  b.Step();
  EXPECT_EQ(b.action, action::kSelected);
  EXPECT_EQ(b.choice, 0);
}

TEST(Pulldown, CloseRestoresExactly) {
  toolkit_test::UseKeys("Right\nRight\nDown\nRight\nLeft\nLeft\nRight\nRight\nRight\nRight");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Bar b;
  b.Calls(10);
  EXPECT_EQ(b.menu, 5);
  b.action = action::kClose;
  b.Step();
  EXPECT_EQ(b.action, action::kClose);
  EXPECT_EQ(Screen(), before);
  // A second close has nothing to restore.
  PrintAt("Z", 3, 50, 7);
  const ScreenImage changed = Screen();
  b.action = action::kClose;
  b.Step();
  EXPECT_EQ(Screen(), changed);
}

TEST(Pulldown, RedisplayAfterACommandKeepsTheSavedArea) {
  toolkit_test::UseKeys("Right\nDown\nEnter\nDown\nsleep 0");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Bar b;
  ASSERT_TRUE(b.RunToSelection());
  EXPECT_EQ(b.choice, 3);
  const ScreenImage withMenu = Screen();
  // A command covers the screen and puts it back from slot 1.
  SaveScreen(1);
  ClearRect(1, 1, 25, 80, 30);
  RestoreScreen(1);
  b.action = action::kRedisplay;
  b.Step();
  EXPECT_EQ(b.action, action::kContinue);
  EXPECT_EQ(b.choice, 5);
  b.Step();
  EXPECT_EQ(b.choice, 5);
  b.action = action::kClose;
  b.Step();
  EXPECT_EQ(Screen(), before);
  (void)withMenu;
}

TEST(Pulldown, DropDownAtTheRightEdge) {
  Bar b;
  b.texts = MenuTexts{};
  b.texts[0][0] = std::string(60, 'T');
  b.texts[0][1] = "RECHTS";
  b.texts[1][1] = "Ein langer Eintrag";  // w = 18: the frame would end at 61 + 21 = 82
  toolkit_test::UseKeys("Right");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  b.Step();
  EXPECT_EQ(TextAt(2, 59, 22), "╒════════════════════╕");
  EXPECT_EQ(TextAt(3, 59, 22), "│ Ein langer Eintrag │");
  // No room for the shadow at the side; the one below stays on the screen.
  for (int c = 61; c <= 80; ++c) EXPECT_EQ(ScreenAttrAt(5, c), 8) << c;
  EXPECT_EQ(ScreenAttrAt(5, 60), before[4 * 80 + 59].attr);
  b.action = action::kClose;
  b.Step();
  EXPECT_EQ(Screen(), before);
}

TEST(Pulldown, ModalUse) {
  toolkit_test::UseKeys("Right\nDown\nDown\nEnter");
  toolkit_test::FillPattern();
  const ScreenImage before = Screen();
  Bar b;
  b.action = action::kModal;
  b.Step();
  EXPECT_EQ(b.action, action::kModal);
  EXPECT_EQ(b.menu, 1);
  EXPECT_EQ(b.choice, 5);
  EXPECT_EQ(b.key, "\r");
  EXPECT_EQ(Screen(), before);
}

}  // namespace
