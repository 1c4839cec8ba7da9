#include "toolkit/vertmenu.h"

#include <algorithm>

#include "services/cp437.h"

namespace toolkit {

using namespace console;

namespace {

constexpr int kShadowAttr = 8;
constexpr char kArrowUp = 24;
constexpr char kArrowDown = 25;
constexpr char kPositionMark = 8;

// What an open menu keeps between calls.
struct MenuState {
  bool open = false;
  // Geometry.
  int top = 0, bottom = 0, left = 0, right = 0, width = 0;
  int count = 0;    // n
  int visible = 0;  // entry rows
  bool scrolls = false;
  // Window and highlight.
  int offset = 0;       // entries above the window
  int shownRow = 0;     // screen row of the highlight, 0 none
  int markRow = 0;      // screen row of the position mark, 0 none
  // The area under the frame and its shadow.
  int saveTop = 0, saveLeft = 0, saveBottom = 0, saveRight = 0;
  CellBuffer saved;
};

MenuState& Menu() {
  static MenuState state;
  return state;
}

const std::string& SeparatorLine(int width) {
  static std::string line;
  static int lineWidth = -1;
  if (lineWidth != width) {
    line.assign(static_cast<std::size_t>(std::max(width, 0)), "─"_cp[0]);
    lineWidth = width;
  }
  return line;
}

bool IsSeparator(const std::string& item) {
  return item == "-" || (!item.empty() && item[0] == "─"_cp[0]);
}

// n: the position of the last non-empty text.
int EntryCount(const std::vector<std::string>& items) {
  int n = static_cast<int>(items.size());
  while (n > 0 && items[static_cast<std::size_t>(n - 1)].empty()) --n;
  return n;
}

// The box attribute with foreground and background swapped, without the
// blink bit (the scroll bar's colour).
int ReverseAttr(int b) { return (b % 16) * 16 + b / 16 - ((b % 16) / 8) * 128; }

// Keeps the highlighted entry inside the window.
void ShowChoice(MenuState& m, int choice) {
  if (choice <= m.offset) m.offset = choice - 1;
  if (choice > m.offset + m.visible) m.offset = choice - m.visible;
  m.offset = std::clamp(m.offset, 0, std::max(0, m.count - m.visible));
}

// Replaces the visible "-" entries by their line, so that they stay lines
// when redrawn.
void MarkSeparators(const MenuState& m, std::vector<std::string>& items) {
  for (int i = 0; i < m.visible; ++i) {
    auto& item = items[static_cast<std::size_t>(m.offset + i)];
    if (item == "-") item = SeparatorLine(m.width);
  }
}

void DrawEntries(const MenuState& m, std::vector<std::string>& items, int attr) {
  MarkSeparators(m, items);
  Locate(m.top, m.left + 2);
  PrintLines(items, static_cast<std::size_t>(m.offset), m.visible, 1, m.width, attr);
}

void DrawScrollBar(MenuState& m, const DisplayConfig& config) {
  const int reverse = ReverseAttr(config.boxAttr);
  PrintAt(std::string(1, kArrowUp), m.top, m.right, reverse);
  for (int r = m.top + 1; r < m.bottom; ++r) PrintAt("▓"_cp, r, m.right, reverse);
  PrintAt(std::string(1, kArrowDown), m.bottom, m.right, reverse);
  m.markRow = 0;
}

void DrawFrame(MenuState& m, std::vector<std::string>& items, const DisplayConfig& config) {
  const std::string horizontal(static_cast<std::size_t>(m.width + 2), "═"_cp[0]);
  PrintAt("╔"_cp + horizontal + "╗"_cp, m.top - 1, m.left, config.boxAttr);
  for (int r = m.top; r <= m.bottom; ++r) {
    PrintAt("║"_cp, r, m.left, config.boxAttr);
    PrintAt(" ", r, m.left + 1, config.itemAttr);
    PrintAt(" ", r, m.left + m.width + 2, config.itemAttr);
    if (!m.scrolls) PrintAt("║"_cp, r, m.right, config.boxAttr);
  }
  PrintAt("╚"_cp + horizontal + "╝"_cp, m.bottom + 1, m.left, config.boxAttr);
  if (m.scrolls) DrawScrollBar(m, config);
  PaintRect(m.top, m.right + 1, m.bottom + 1, m.right + 2, kShadowAttr);
  PaintRect(m.bottom + 2, m.left + 2, m.bottom + 2, m.right + 2, kShadowAttr);
  DrawEntries(m, items, config.itemAttr);
}

// Paints the highlight bar on the chosen entry (the previous one back in
// the entry colour) and moves the position mark.
void Highlight(MenuState& m, int choice, const DisplayConfig& config) {
  if (m.count == 0) return;
  const int row = m.top + (choice - m.offset) - 1;
  if (m.shownRow != 0 && m.shownRow != row)
    PaintRect(m.shownRow, m.left + 1, m.shownRow, m.left + m.width + 2, config.itemAttr);
  PaintRect(row, m.left + 1, row, m.left + m.width + 2, config.highlightAttr);
  m.shownRow = row;
  if (m.scrolls && m.visible >= 3) {
    const int mark = (choice * (m.visible - 3)) / (m.count - 1) + m.top + 1;
    if (m.markRow != 0 && m.markRow != mark) PrintAt("▓"_cp, m.markRow, m.right, ReverseAttr(config.boxAttr));
    PrintAt(std::string(1, kPositionMark), mark, m.right, config.boxAttr);
    m.markRow = mark;
  }
  Locate(row, m.left + 2);
}

void Restore(MenuState& m) {
  if (!m.open) return;
  RestoreRect(m.saveTop, m.saveLeft, m.saveBottom, m.saveRight, m.saved);
  m.saved.clear();
  m.saved.shrink_to_fit();
  m.open = false;
}

void Open(std::vector<std::string>& items, int& choice, int width, int rowLimit, const DisplayConfig& config) {
  MenuState& m = Menu();
  // Opening again while a menu is open (action 4 passed back is treated as
  // an open): what the first one covers is given back before the area is
  // saved anew, or closing would leave the old frame on the screen.
  Restore(m);
  m = MenuState{};
  if (rowLimit <= 0 || rowLimit > kRows - 1) rowLimit = kRows - 1;
  m.width = width;
  m.count = EntryCount(items);
  if (choice < 1 || choice > m.count) choice = 1;
  m.top = CursorRow() + 1;
  m.left = CursorColumn();
  m.right = m.left + width + 3;
  m.bottom = m.top + m.count - 1;
  if (m.bottom >= rowLimit) {
    m.scrolls = true;
    m.bottom = rowLimit - 1;
  }
  m.visible = m.bottom - m.top + 1;
  ShowChoice(m, choice);
  m.saveTop = m.top - 1;
  m.saveLeft = m.left;
  m.saveBottom = std::min(m.bottom + 2, kRows);
  m.saveRight = std::min(m.right + 2, kColumns);
  SaveRect(m.saveTop, m.saveLeft, m.saveBottom, m.saveRight, m.saved);
  m.open = true;
  ShowCursor(false);
  DrawFrame(m, items, config);
  Highlight(m, choice, config);
}

// Handles one key string; true when it ends the selection (Enter, Esc).
bool HandleKey(std::vector<std::string>& items, int& choice, const std::string& key, const DisplayConfig& config) {
  MenuState& m = Menu();
  if (key.empty()) return false;
  const int oldOffset = m.offset;
  const int code = key::CodeOf(key);
  auto separatorAt = [&](int entry) { return IsSeparator(items[static_cast<std::size_t>(entry - 1)]); };
  if (code == key::kEnter || code == key::kEsc) {
    ShowCursor(true);
    return true;
  }
  if (m.count == 0) return false;
  if (code >= 33 && code <= 122) {
    auto upper = [](int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    for (int step = 1; step <= m.count; ++step) {
      int entry = (choice - 1 + step) % m.count + 1;
      const auto& item = items[static_cast<std::size_t>(entry - 1)];
      if (!item.empty() && upper(static_cast<unsigned char>(item[0])) == upper(code)) {
        choice = entry;
        break;
      }
    }
    ShowChoice(m, choice);
  } else if (code == -key::kUp) {
    if (choice > 1) {
      do --choice;
      while (choice > 1 && separatorAt(choice));
    } else if (!m.scrolls) {
      choice = m.count;
    }
    ShowChoice(m, choice);
  } else if (code == -key::kDown) {
    if (choice < m.count) {
      do ++choice;
      while (choice < m.count && separatorAt(choice));
    } else if (!m.scrolls) {
      choice = 1;
    }
    ShowChoice(m, choice);
  } else if (code == -key::kPgUp) {
    if (m.offset > 0) {
      const int rowIndex = choice - m.offset;
      m.offset = std::max(0, m.offset - m.visible);
      choice = m.offset + rowIndex;
    }
  } else if (code == -key::kPgDn) {
    const int rowIndex = choice - m.offset;
    m.offset = std::min(m.offset + m.visible, std::max(0, m.count - m.visible));
    choice = m.offset + rowIndex;
  } else if (code == -key::kHome) {
    choice = 1;
    m.offset = 0;
  } else if (code == -key::kEnd) {
    choice = m.count;
    m.offset = std::max(0, m.count - m.visible);
  } else {
    return false;
  }
  if (m.offset != oldOffset) {
    // Characters only: the colours of the rows stay as they are.
    DrawEntries(m, items, kKeepAttr);
  }
  Highlight(m, choice, config);
  return false;
}

void Redisplay(std::vector<std::string>& items, int& choice, const DisplayConfig& config) {
  MenuState& m = Menu();
  if (choice < 1 || choice > m.count) choice = 1;
  ShowChoice(m, choice);
  m.shownRow = 0;
  ShowCursor(false);
  DrawFrame(m, items, config);
  Highlight(m, choice, config);
}

}  // namespace

void VERTMENU(std::vector<std::string>& items, int& choice, int width, int rowLimit, std::string& key, int& action,
              DisplayConfig& config) {
  MenuState& m = Menu();
  // A close keeps the key that ended the selection.
  if (action != action::kClose) key.clear();
  switch (action) {
    case action::kModal: {
      Open(items, choice, width, rowLimit, config);
      for (;;) {
        key = PollKey();
        if (HandleKey(items, choice, key, config)) break;
      }
      Restore(m);
      return;
    }
    case action::kClose:
      Restore(m);
      return;
    case action::kRedisplay:
      if (!m.open) {
        Open(items, choice, width, rowLimit, config);
      } else {
        Redisplay(items, choice, config);
      }
      break;
    case action::kContinue:
      if (!m.open) Open(items, choice, width, rowLimit, config);
      break;
    default:  // open, and a selection that ended (treated as open)
      Open(items, choice, width, rowLimit, config);
      break;
  }
  action = action::kContinue;
  key = PollKey();
  if (HandleKey(items, choice, key, config)) action = action::kSelected;
}

void ResetVertmenu() { Menu() = MenuState{}; }

}  // namespace toolkit
