#include "toolkit/pulldown.h"

#include <algorithm>
#include <string_view>

#include "services/cp437.h"

namespace toolkit {

using namespace console;

namespace {

constexpr int kShadowAttr = 8;
// The character of each Alt scan code (1-based position = scan code; the
// digit row's codes 120..129 count from 1 after subtracting 119).
constexpr std::string_view kAltKeys = "1234567890     QWERTYUIOP    ASDFGHJKL     ZXCVBNM";

// What an open menu bar keeps between calls.
struct BarState {
  bool open = false;
  CellBuffer row1;          // screen row 1 as it was before the bar
  bool dropShown = false;   // a drop-down area is saved and drawn
  int dropLeft = 0, dropRight = 0, dropBottom = 0;
  CellBuffer dropArea;      // what the drop-down and its shadow cover
  int titleMenu = -1;       // menu whose title is highlighted, -1 none
  int titleLeft = 0, titleRight = 0;
  int shownChoice = 0;      // entry highlighted on the screen, 0 none
  // The current drop-down.
  int left = 0, width = 0, count = 0;
  bool choosable = false;
  // Alt logic: Alt came with a key, and an Alt+letter moved the highlight.
  bool altWasDown = false;
  bool altMoved = false;
};

BarState& Bar() {
  static BarState bar;
  return bar;
}

int MenuCount(const MenuTexts& texts) {
  int count = 1;
  for (int m = 0; m < kMenuCount; ++m)
    if (!texts[0][static_cast<std::size_t>(m)].empty()) count = m + 1;
  return count;
}

const std::string& Text(const MenuTexts& texts, int entry, int menu) {
  return texts[static_cast<std::size_t>(entry)][static_cast<std::size_t>(menu)];
}

bool Choosable(const MenuTexts& texts, const MenuStates& states, int entry, int menu) {
  return Text(texts, entry, menu) != "-" && states[static_cast<std::size_t>(entry)][static_cast<std::size_t>(menu)] == 0;
}

// Number of drop-down entries of a menu (up to the first empty text).
int EntryCount(const MenuTexts& texts, int menu) {
  int n = 0;
  while (n + 1 < kMenuEntries && !Text(texts, n + 1, menu).empty()) ++n;
  return n;
}

// Start column of a title on the bar: the first at column 2, each next
// one two columns after the end of the one before.
int TitleStart(const MenuTexts& texts, int menu) {
  int col = 2;
  for (int m = 0; m < menu; ++m) col += static_cast<int>(Text(texts, 0, m).size()) + 2;
  return col;
}

void DrawBar(const MenuTexts& texts, const DisplayConfig& config) {
  std::string line(kColumns, ' ');
  const int menus = MenuCount(texts);
  for (int m = 0; m < menus; ++m) {
    const std::string& title = Text(texts, 0, m);
    int at = TitleStart(texts, m) - 1;
    for (std::size_t i = 0; i < title.size() && at + static_cast<int>(i) < kColumns; ++i)
      line[static_cast<std::size_t>(at) + i] = title[i];
  }
  PrintAt(line, 1, 1, config.barAttr);
}

void PaintEntry(int entry, int attr) {
  const BarState& bar = Bar();
  PaintRect(entry + 2, bar.left + 1, entry + 2, bar.left + bar.width + 2, attr);
}

// Moves the entry highlight to choice (0: none).
void Highlight(int choice, const DisplayConfig& config) {
  BarState& bar = Bar();
  if (bar.width == 0) return;
  if (bar.shownChoice != 0 && bar.shownChoice != choice) PaintEntry(bar.shownChoice, config.itemAttr);
  if (choice != 0) {
    PaintEntry(choice, config.highlightAttr);
    Locate(choice + 2, bar.left + 1);
  }
  bar.shownChoice = choice;
  ShowCursor(false);
}

// Takes the drop-down and the title highlight off the screen.
void Undraw(const DisplayConfig& config) {
  BarState& bar = Bar();
  if (bar.dropShown) RestoreRect(2, bar.dropLeft, bar.dropBottom, bar.dropRight, bar.dropArea);
  bar.dropShown = false;
  if (bar.titleMenu >= 0) PaintRect(1, bar.titleLeft, 1, bar.titleRight, config.barAttr);
  bar.titleMenu = -1;
  bar.shownChoice = 0;
}

// Draws the title highlight and the drop-down of the current menu.
// saveArea false: the caller has put the screen under the menu back, and
// the area saved when it opened still holds.
void DrawMenu(const MenuTexts& texts, const MenuStates& states, int menu, int& choice, const DisplayConfig& config,
              bool saveArea) {
  BarState& bar = Bar();
  const std::string& title = Text(texts, 0, menu);
  bar.titleMenu = menu;
  bar.titleLeft = TitleStart(texts, menu) - 1;
  bar.titleRight = std::min(bar.titleLeft + static_cast<int>(title.size()) + 1, kColumns);
  PaintRect(1, bar.titleLeft, 1, bar.titleRight, config.barAttr / 16 + 8);

  const int n = EntryCount(texts, menu);
  int w = 0;
  bar.choosable = false;
  for (int e = 1; e <= n; ++e) {
    w = std::max(w, static_cast<int>(Text(texts, e, menu).size()));
    if (Choosable(texts, states, e, menu)) bar.choosable = true;
  }
  if (choice < 0 || choice > n || (choice != 0 && !Choosable(texts, states, choice, menu))) choice = 0;
  if (choice == 0)
    for (int e = 1; e <= n; ++e)
      if (Choosable(texts, states, e, menu)) {
        choice = e;
        break;
      }
  bar.count = n;
  bar.width = w;
  bar.shownChoice = 0;
  if (w == 0) {
    ShowCursor(false);
    return;
  }
  int left = bar.titleLeft;
  if (left + w + 3 > kColumns) left = kColumns - w - 3;
  bar.left = left;

  if (saveArea || !bar.dropShown) {
    bar.dropLeft = left;
    bar.dropRight = std::min(left + w + 5, kColumns);
    bar.dropBottom = std::min(n + 4, kRows);
    SaveRect(2, bar.dropLeft, bar.dropBottom, bar.dropRight, bar.dropArea);
    bar.dropShown = true;
  }

  const std::string ruleTop(static_cast<std::size_t>(w + 2), "═"_cp[0]);
  const std::string ruleThin(static_cast<std::size_t>(w + 2), "─"_cp[0]);
  PrintAt("╒"_cp + ruleTop + "╕"_cp, 2, left, config.boxAttr);
  for (int e = 1; e <= n; ++e) {
    const std::string& text = Text(texts, e, menu);
    if (text == "-") {
      PrintAt("├"_cp + ruleThin + "┤"_cp, e + 2, left, config.boxAttr);
      continue;
    }
    PrintAt("│ "_cp, e + 2, left, config.boxAttr);
    PrintAt(" │"_cp, e + 2, left + w + 2, config.boxAttr);
    std::string padded = text;
    padded.resize(static_cast<std::size_t>(w), ' ');
    const bool active = states[static_cast<std::size_t>(e)][static_cast<std::size_t>(menu)] == 0;
    PrintAt(padded, e + 2, left + 2, active ? config.itemAttr : config.inactiveAttr);
  }
  PrintAt("└"_cp + ruleThin + "┘"_cp, n + 3, left, config.boxAttr);
  if (left + w + 4 < kColumns) PaintRect(3, left + w + 4, std::min(n + 4, kRows), left + w + 5, kShadowAttr);
  if (n + 4 <= kRows) PaintRect(n + 4, left + 2, n + 4, left + w + 3, kShadowAttr);
  Highlight(choice, config);
}

void Open(const MenuTexts& texts, const MenuStates& states, int& menu, int& choice, const DisplayConfig& config) {
  BarState& bar = Bar();
  // An opening call finds the screen without the menu (first call, after a
  // close, or after the caller rebuilt its screen): what an earlier opening
  // saved is out of date and is dropped, not put back.
  bar = BarState{};
  bar.open = true;
  ShowCursor(false);
  SaveRect(1, 1, 1, kColumns, bar.row1);
  DrawBar(texts, config);
  const int menus = MenuCount(texts);
  if (menu < 0 || menu >= menus) menu = 0;
  DrawMenu(texts, states, menu, choice, config, true);
}

void Close() {
  BarState& bar = Bar();
  if (!bar.open) return;
  if (bar.dropShown) RestoreRect(2, bar.dropLeft, bar.dropBottom, bar.dropRight, bar.dropArea);
  RestoreRect(1, 1, 1, kColumns, bar.row1);
  bar = BarState{};
}

// Reads and handles one key.  True when the selection ended.
bool HandleKey(const MenuTexts& texts, const MenuStates& states, int& menu, int& choice, std::string& key,
               const DisplayConfig& config) {
  BarState& bar = Bar();
  key = PollKey();
  const bool alt = AltHeld();

  if (alt) {
    bar.altWasDown = true;
  } else if (bar.altWasDown) {
    // Alt was let go: an Alt+letter that found an entry selects it now.
    const bool select = bar.altMoved;
    bar.altWasDown = false;
    bar.altMoved = false;
    if (select) key = std::string(1, static_cast<char>(key::kEnter));
  }
  if (alt && key.size() >= 2 && key[0] == '\0') {
    int s = static_cast<unsigned char>(key[1]);
    if (s >= 120) s -= 119;
    if (s >= 1 && s <= static_cast<int>(kAltKeys.size()) && kAltKeys[static_cast<std::size_t>(s - 1)] != ' ')
      key = std::string(1, kAltKeys[static_cast<std::size_t>(s - 1)]);
  }
  if (key.empty()) return false;

  const int n = bar.count;
  const int oldMenu = menu;
  if (key.size() == 1) {
    char c = key[0];
    if (c == key::kEnter || c == key::kEsc || c == key::kBlank) return true;
    if (c != '-' && bar.choosable) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      key[0] = c;
      for (int step = 1; step <= n; ++step) {
        int e = (choice + step - 1) % n + 1;
        if (Choosable(texts, states, e, menu) && Text(texts, e, menu)[0] == c) {
          choice = e;
          if (alt) bar.altMoved = true;
          break;
        }
      }
    }
  } else if (key[0] == '\0') {
    const int scan = static_cast<unsigned char>(key[1]);
    const int menus = MenuCount(texts);
    auto next = [&](int from, int dir) {
      for (int step = 1; step <= n; ++step) {
        int e = ((from - 1 + dir * step) % n + n) % n + 1;
        if (Choosable(texts, states, e, menu)) return e;
      }
      return from;
    };
    if (scan == key::kLeft) {
      menu = menu == 0 ? menus - 1 : menu - 1;
      choice = 0;
    } else if (scan == key::kRight) {
      menu = menu + 1 >= menus ? 0 : menu + 1;
      choice = 0;
    } else if (bar.choosable) {
      if (scan == key::kUp) choice = next(choice, -1);
      else if (scan == key::kDown) choice = next(choice, 1);
      else if (scan == key::kHome) choice = next(n, 1);
      else if (scan == key::kEnd) choice = next(1, -1);
    }
  }

  if (menu != oldMenu) {
    Undraw(config);
    DrawMenu(texts, states, menu, choice, config, true);
  } else if (choice != bar.shownChoice) {
    Highlight(choice, config);
  }
  return false;
}

}  // namespace

void PULLDOWN(MenuTexts& texts, MenuStates& states, int& menu, int& choice, std::string& key, int& action,
              DisplayConfig& config) {
  BarState& bar = Bar();
  switch (action) {
    case action::kModal:
      Open(texts, states, menu, choice, config);
      while (!HandleKey(texts, states, menu, choice, key, config)) {
      }
      Close();
      action = action::kModal;
      return;
    case action::kClose:
      Close();
      key.clear();
      action = action::kClose;
      return;
    case action::kRedisplay:
      if (!bar.open) {
        Open(texts, states, menu, choice, config);
      } else {
        ShowCursor(false);
        bar.titleMenu = -1;
        DrawMenu(texts, states, menu, choice, config, false);
      }
      break;
    case action::kContinue:
      if (!bar.open) Open(texts, states, menu, choice, config);
      break;
    default:  // kOpen, kSelected
      Open(texts, states, menu, choice, config);
      break;
  }
  action = HandleKey(texts, states, menu, choice, key, config) ? action::kSelected : action::kContinue;
}

void ResetPulldown() { Bar() = BarState{}; }

}  // namespace toolkit
