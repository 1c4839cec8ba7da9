#include "toolkit/msgbox.h"

#include <algorithm>

#include "services/cp437.h"

namespace toolkit {

using namespace console;

namespace {

constexpr int kMaxLines = 23;
constexpr int kShadowAttr = 8;

// The one box remembered between calls.
struct BoxState {
  bool shown = false;
  int firstRow = 0;
  int lastRow = 0;
  CellBuffer saved;
};

BoxState& Box() {
  static BoxState box;
  return box;
}

}  // namespace

std::vector<std::string> WrapMessage(std::string_view text, int width) {
  std::vector<std::string> lines;
  const int length = static_cast<int>(text.size());
  auto at = [&](int pos) { return text[static_cast<std::size_t>(pos - 1)]; };  // 1-based
  int s = 1;
  while (static_cast<int>(lines.size()) < kMaxLines) {
    while (s <= length && at(s) == ' ') ++s;
    // Blanks after the last word give no empty line of their own.
    if (s > length && !lines.empty()) break;
    int e = s + width;
    while (e > s && e <= length && at(e) != ' ') --e;
    int next = e + 1;
    // A word longer than the line is broken where the line ends instead of
    // losing a character to an empty line.
    if (e == s) {
      e = s + width;
      next = e;
    }
    int end = std::min(e - 1, length);
    lines.emplace_back(s <= end ? text.substr(static_cast<std::size_t>(s - 1), static_cast<std::size_t>(end - s + 1))
                                : std::string_view{});
    if (e >= length) break;
    s = next;
  }
  return lines;
}

void MSGBOX(std::string_view text, int width, const DisplayConfig& config) {
  BoxState& box = Box();
  if (text.empty()) {
    if (!box.shown) return;
    RestoreRect(box.firstRow, 1, box.lastRow, kColumns, box.saved);
    box = BoxState{};
    return;
  }
  const std::vector<std::string> lines = WrapMessage(text, width);
  const int k = static_cast<int>(lines.size());
  const int top = CursorRow();
  const int m = width + 4;
  const int left = 40 - m / 2;

  box.firstRow = top;
  box.lastRow = std::min(std::min(top + k + 1, 24) + 1, kRows);
  SaveRect(box.firstRow, 1, box.lastRow, kColumns, box.saved);
  box.shown = true;

  const std::string rule(static_cast<std::size_t>(width + 2), "═"_cp[0]);
  const std::string inside = "║"_cp + std::string(static_cast<std::size_t>(width + 2), ' ') + "║"_cp;
  PrintAt("╔"_cp + rule + "╗"_cp, top, left, config.boxAttr);
  // Rows past the foot of the screen are left out (callers keep boxes on it).
  for (int i = 1; i <= k && top + i <= kRows; ++i) {
    PrintAt(inside, top + i, left, config.boxAttr);
    PrintAt(lines[static_cast<std::size_t>(i - 1)], top + i, left + 2, config.itemAttr);
  }
  if (top + k + 1 <= kRows) PrintAt("╚"_cp + rule + "╝"_cp, top + k + 1, left, config.boxAttr);

  // The shadow falls to the right and below; rows past the screen are left out.
  const int shadowBottom = std::min(top + k + 1, kRows);
  if (left + m + 1 <= kColumns && top + 1 <= shadowBottom) PaintRect(top + 1, left + m, shadowBottom, left + m + 1, kShadowAttr);
  if (top + k + 2 <= kRows) PaintRect(top + k + 2, left + 2, top + k + 2, std::min(left + m + 1, kColumns), kShadowAttr);
}

bool MessageBoxShown() { return Box().shown; }

void ResetMsgbox() { Box() = BoxState{}; }

}  // namespace toolkit
