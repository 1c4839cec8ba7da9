/*
 * Keeps a text screen of 80 by 25 cells in memory and draws texts, rectangles, boxes, images, a
 * clock and a pick list into it. The screen, cursor, colours, save slots and clock live in one
 * state reached through State(). Writers change only that memory; Present hands it to the backend,
 * and Delay calls Present after bringing the clock up to date. PrintText moves the cursor, wraps
 * and scrolls, while PrintAt and the rectangle functions take positions and leave the cursor
 * alone. Without a backend the drawing still works, nothing is shown or paused, and the time comes
 * from the system.
 */
#include <cassert>
#include <cmath>
#include <cstring>
#include <ctime>

#include "console/console.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include "console/state.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/strings.h"

namespace console {

namespace detail {
ConsoleState g_console;

void Present() {
  auto& s = State();
  if (s.backend) s.backend->Present(s.screen, s.cursorRow, s.cursorCol, s.cursorVisible, s.shapeStart, s.shapeStop);
}
}  // namespace detail

using detail::State;

namespace {

bool OnScreen(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kColumns; }

// Index of a cell; callers keep coordinates on the screen (checked in debug
// builds, and out-of-range writes are dropped rather than corrupt memory).
int Index(int row, int col) { return (row - 1) * kColumns + (col - 1); }

// The limit is the whole screen, not the row: row 3, column 81 has index 240, the same cell as row
// 4, column 1. Masking with 0xFF makes -1 and 255 the same request to keep the attribute.
void PutCell(int index, std::uint8_t ch, int attr) {
  assert(index >= 0 && index < kCells);
  if (index < 0 || index >= kCells) return;
  auto& cell = State().screen[static_cast<std::size_t>(index)];
  cell.ch = ch;
  if ((attr & 0xFF) != kKeepAttr) cell.attr = static_cast<std::uint8_t>(attr);
}

void SetAttr(int row, int col, int attr) {
  assert(OnScreen(row, col));
  if (!OnScreen(row, col)) return;
  State().screen[static_cast<std::size_t>(Index(row, col))].attr = static_cast<std::uint8_t>(attr);
}

void ScrollWholeScreenUp() {
  auto& sc = State().screen;
  // Source and target overlap by 23 rows, so this has to be memmove. Rows 2 to 25 move to rows 1
  // to 24, and the loop below blanks the last row.
  std::memmove(sc.data(), sc.data() + kColumns, sizeof(Cell) * (kCells - kColumns));
  for (int c = 0; c < kColumns; ++c) sc[static_cast<std::size_t>(kCells - kColumns + c)] = Cell{' ', static_cast<std::uint8_t>(State().fg + 16 * State().bg)};
}

// On the last row the cursor stays where it is and the screen moves up instead.
void CursorNewLine() {
  auto& s = State();
  s.cursorCol = 1;
  if (s.cursorRow >= kRows)
    ScrollWholeScreenUp();
  else
    ++s.cursorRow;
}

}  // namespace

DisplayConfig& Config() { return State().config; }

// ---- Cursor-based output ------------------------------------------------------

void Locate(int row, int col) {
  State().cursorRow = row;
  State().cursorCol = col;
}
void LocateRow(int row) { State().cursorRow = row; }
void LocateColumn(int col) { State().cursorCol = col; }
void ShowCursor(bool on) { State().cursorVisible = on; }
void SetCursorShape(int start, int stop) {
  State().shapeStart = start;
  State().shapeStop = stop;
}
// The foreground keeps five bits, the fifth being blink, and the background three, so the two fit
// one attribute byte in PrintAttribute.
void SetColour(int fg, int bg) {
  State().fg = fg & 0x1F;
  State().bg = bg & 7;
}
int CursorRow() { return State().cursorRow; }
int CursorColumn() { return State().cursorCol; }
bool CursorVisible() { return State().cursorVisible; }

void ClearScreen() {
  auto& s = State();
  // The blink bit is dropped: foreground 20 on background 1 clears with 4 + 16 = 20, whereas
  // PrintAttribute would give 148.
  std::uint8_t attr = static_cast<std::uint8_t>(s.fg % 16 + 16 * s.bg);
  for (auto& c : s.screen) c = Cell{' ', attr};
  s.cursorRow = 1;
  s.cursorCol = 1;
}

int PrintAttribute() {
  const auto& s = State();
  // The blink bit moves from 16 in the foreground to 128 in the attribute. Foreground 20 on
  // background 1 gives 4 + 16 + 128 = 148.
  return (s.fg & 15) + 16 * s.bg + ((s.fg & 16) ? 128 : 0);
}

// Writes whole runs through PrintAt where it can and treats control characters one at a time. The
// cursor wraps as soon as column 80 is filled, not at the next character, so 80 characters from
// column 1 with newLine set move it down two rows.
void PrintText(std::string_view text, bool newLine) {
  auto& s = State();
  const int attr = PrintAttribute();
  while (!text.empty()) {
    // A run of ordinary characters that fits on the cursor's row.
    if (OnScreen(s.cursorRow, s.cursorCol)) {
      // Room counts the cursor's own column: at column 78 three characters fit. The run also ends
      // before CR, LF and BEL, which the code below handles.
      std::size_t room = static_cast<std::size_t>(kColumns - s.cursorCol + 1), n = 0;
      while (n < text.size() && n < room && text[n] != 13 && text[n] != 10 && text[n] != 7) ++n;
      if (n > 0) {
        PrintAt(text.substr(0, n), s.cursorRow, s.cursorCol, attr);
        text.remove_prefix(n);
        s.cursorCol += static_cast<int>(n);
        if (s.cursorCol > kColumns) CursorNewLine();
        continue;
      }
    }
    unsigned char ch = static_cast<unsigned char>(text[0]);
    text.remove_prefix(1);
    // CR and LF each start a new line, so the pair CR LF makes two.
    if (ch == 13 || ch == 10) {
      CursorNewLine();
      continue;
    }
    // BEL sounds a tune and takes up no cell.
    if (ch == 7) {
      PlayNotes("L32O3EC");
      continue;
    }
    if (!OnScreen(s.cursorRow, s.cursorCol)) CursorNewLine();
    PutCell(Index(s.cursorRow, s.cursorCol), ch, attr);
    if (++s.cursorCol > kColumns) CursorNewLine();
  }
  if (newLine) CursorNewLine();
}

void ResetTextMode() {
  // The terminal keeps its text mode; the program redraws its own screen.
  Delay(0, 0);
}

// ---- Direct output ----------------------------------------------------------------

void FastPrint(std::string_view text, int attr) { PrintAt(text, State().cursorRow, State().cursorCol, attr); }

namespace {
// A text of CP437 characters into cells of one attribute, four cells to a
// store: the pairs of character and attribute made in a register (the cells
// are two bytes each, character first).
[[gnu::always_inline]] inline void FillCellsFromText(Cell* cell, std::string_view text, std::uint8_t a) {
  // The stores below copy raw bytes over cells, which is right only while a cell is exactly its
  // character followed by its attribute.
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four characters spread to every other byte, the attribute between.
    const std::uint64_t attrs = 0x0100010001000100ull * a;
    // "ABCD" is loaded as 0x44434241, becomes 0x0000444300004241 and then 0x0044004300420041. With
    // attribute 0x1F the result is 0x1F441F431F421F41, which little-endian memory holds as A, 1F,
    // B, 1F and so on, the layout of four cells.
    auto spread = [attrs](std::uint64_t word) {
      word = (word | word << 16) & 0x0000FFFF0000FFFFull;
      word = (word | word << 8) & 0x00FF00FF00FF00FFull;
      return word | attrs;
    };
    for (; i + 4 <= n; i += 4) {
      std::uint32_t four;
      std::memcpy(&four, p + i, 4);
      const std::uint64_t word = spread(four);
      std::memcpy(static_cast<void*>(cell + i), &word, 8);
    }
  }
  // Takes the last one to three characters, or the whole text on a big-endian machine, where the
  // block above is left out.
  for (; i < n; ++i) cell[i] = Cell{p[i], a};
}
}  // namespace

void PrintAt(std::string_view text, int row, int col, int attr) {
  // Only the end of the screen limits the text, so one that passes column 80 goes on in column 1
  // of the next row. The cursor is neither used nor moved.
  int index = Index(row, col);
  // Menus repaint whole screens on every key: the common case of a text
  // that lies on the screen is one tight loop.
  if (index >= 0 && index + static_cast<int>(text.size()) <= kCells) {
    Cell* cell = State().screen.data() + index;
    if ((attr & 0xFF) == kKeepAttr) {
      for (unsigned char ch : text) (cell++)->ch = ch;
    } else {
      FillCellsFromText(cell, text, static_cast<std::uint8_t>(attr));
    }
    return;
  }
  // Reached when part of the text lies off the screen; PutCell then decides cell by cell what is
  // kept.
  for (unsigned char ch : text) PutCell(index++, ch, attr);
}

void PrintRow(int row, const RowText* texts, int count, int attr) {
  // The row and the attribute are checked once for all texts; the odd cases go through PrintAt,
  // which can keep attributes and checks positions itself.
  if (row < 1 || row > kRows || (attr & 0xFF) == kKeepAttr) {
    for (int k = 0; k < count; ++k) PrintAt(texts[k].text, row, texts[k].col, attr);
    return;
  }
  Cell* line = State().screen.data() + Index(row, 1);
  const auto a = static_cast<std::uint8_t>(attr);
  for (int k = 0; k < count; ++k) {
    const RowText& t = texts[k];
    assert(t.col >= 1 && t.col - 1 + static_cast<int>(t.text.size()) <= kColumns);
    // In a release build a text that does not fit its row still goes through PrintAt instead of
    // writing past the line unchecked.
    if (t.col < 1 || t.col - 1 + static_cast<int>(t.text.size()) > kColumns) {
      PrintAt(t.text, row, t.col, attr);
      continue;
    }
    FillCellsFromText(line + t.col - 1, t.text, a);
  }
}

void PrintLines(const std::vector<std::string>& lines, std::size_t first, int count, int start, int width, int attr) {
  int row = State().cursorRow, col = State().cursorCol;
  for (int i = 0; i < count; ++i) {
    // Each line starts as blanks over the full width, so old text is covered where a line is short
    // or the list has ended. With start 11 and width 5 the characters at indexes 10 to 14 are
    // shown.
    std::string shown(static_cast<std::size_t>(width), ' ');
    std::size_t idx = first + static_cast<std::size_t>(i);
    if (idx < lines.size()) {
      const std::string& line = lines[idx];
      for (int j = 0; j < width; ++j) {
        std::size_t at = static_cast<std::size_t>(start - 1 + j);
        if (at < line.size()) shown[static_cast<std::size_t>(j)] = line[at];
      }
    }
    PrintAt(shown, row + i, col, attr);
  }
}

// ---- Rectangles -----------------------------------------------------------------------

void PaintRect(int top, int left, int bottom, int right, int attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) SetAttr(r, c, attr);
}

void FillRect(int top, int left, int bottom, int right, std::uint8_t ch, int attr) {
  // A rectangle that leaves the screen, or one that keeps its attributes, cannot use the block
  // stores and is written cell by cell.
  if (top < 1 || left < 1 || bottom > kRows || right > kColumns || (attr & 0xFF) == kKeepAttr) {
    for (int r = top; r <= bottom; ++r)
      for (int c = left; c <= right; ++c) PutCell(Index(r, c), ch, attr);
    return;
  }
  // A list page is cleared thousands of times: whole rows at once, four
  // cells to a store.
  const Cell fill{ch, static_cast<std::uint8_t>(attr)};
  std::uint16_t pair;
  std::memcpy(&pair, &fill, 2);
  // Multiplying repeats the two-byte cell four times: 0x0720 becomes 0x0720072007200720. The pair
  // is copied from a Cell, so the byte order is right on any machine.
  const std::uint64_t word = 0x0001000100010001ull * pair;
  auto fillRun = [&](Cell* cell, std::size_t n) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) std::memcpy(static_cast<void*>(cell + i), &word, 8);
    for (; i < n; ++i) cell[i] = fill;
  };
  Cell* screen = State().screen.data();
  // Rows of full width lie one behind the other in memory and can be filled as a single run.
  if (left == 1 && right == kColumns) {
    fillRun(screen + Index(top, 1), static_cast<std::size_t>((bottom - top + 1) * kColumns));
    return;
  }
  for (int r = top; r <= bottom; ++r) fillRun(screen + Index(r, left), static_cast<std::size_t>(right - left + 1));
}

void ClearRect(int top, int left, int bottom, int right, int attr) { FillRect(top, left, bottom, right, ' ', attr); }

void ScrollRectUp(int top, int left, int bottom, int right, int lines) {
  if (lines <= 0) return;
  auto& sc = State().screen;
  // Working from the top down reads each source row before it is overwritten. Rows that nothing
  // moves into get blanks but keep their attributes.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      if (!OnScreen(r, c)) continue;
      auto& cell = sc[static_cast<std::size_t>(Index(r, c))];
      if (r + lines <= bottom && OnScreen(r + lines, c))
        cell = sc[static_cast<std::size_t>(Index(r + lines, c))];
      else
        cell.ch = ' ';
    }
  }
}

void DrawBox(int top, int left, int bottom, int right, int style, int attr) {
  // horizontal, vertical, top-left, top-right, bottom-left, bottom-right
  static const std::string kStyles[4] = {"─│┌┐└┘"_cp, "═║╔╗╚╝"_cp, "═│╒╕╘╛"_cp, "─║╓╖╙╜"_cp};
  // Styles 1 to 4 choose a line set; any other value is itself the character for all six parts, so
  // 42 draws a box of asterisks.
  std::string parts = (style >= 1 && style <= 4) ? kStyles[style - 1] : std::string(6, static_cast<char>(style));
  auto p = [&](int i) { return static_cast<std::uint8_t>(parts[static_cast<std::size_t>(i)]); };
  for (int c = left + 1; c < right; ++c) {
    PutCell(Index(top, c), p(0), attr);
    PutCell(Index(bottom, c), p(0), attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    PutCell(Index(r, left), p(1), attr);
    PutCell(Index(r, right), p(1), attr);
  }
  PutCell(Index(top, left), p(2), attr);
  PutCell(Index(top, right), p(3), attr);
  PutCell(Index(bottom, left), p(4), attr);
  PutCell(Index(bottom, right), p(5), attr);
}

void SaveRect(int top, int left, int bottom, int right, CellBuffer& buffer) {
  // Cells off the screen are stored as default cells, so the buffer always has one entry per
  // position. RestoreRect counts in the same order and skips such cells, and therefore needs a
  // rectangle of the same size.
  buffer.clear();
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c)
      buffer.push_back(OnScreen(r, c) ? State().screen[static_cast<std::size_t>(Index(r, c))] : Cell{});
}

void RestoreRect(int top, int left, int bottom, int right, const CellBuffer& buffer) {
  std::size_t i = 0;
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c, ++i)
      if (i < buffer.size() && OnScreen(r, c)) State().screen[static_cast<std::size_t>(Index(r, c))] = buffer[i];
}

void RestoreFromImage(int top, int left, int bottom, int right, int stride, const Cell* image, int firstCell) {
  int width = right - left + 1;
  for (int r = top; r <= bottom; ++r) {
    // The stride is the image's row length in cells, and firstCell is the image cell that lands at
    // the top left corner. Image cells for positions off the screen are skipped.
    const Cell* src = image + firstCell + (r - top) * stride;
    for (int j = 0; j < width; ++j)
      if (OnScreen(r, left + j)) State().screen[static_cast<std::size_t>(Index(r, left + j))] = src[j];
  }
}

std::string ReadScreenText(int row, int col, int count) {
  std::string out;
  // Reading runs on into the next row and stops at the end of the screen, so the result can be
  // shorter than count.
  int index = Index(row, col);
  for (int i = 0; i < count && index + i < kCells; ++i)
    out.push_back(static_cast<char>(State().screen[static_cast<std::size_t>(index + i)].ch));
  return out;
}

int ScreenCharAt(int row, int col) { return State().screen[static_cast<std::size_t>(Index(row, col))].ch; }
int ScreenAttrAt(int row, int col) { return State().screen[static_cast<std::size_t>(Index(row, col))].attr; }

// ---- Slots ---------------------------------------------------------------------------

void SaveScreen(int slot) {
  assert(slot >= 1 && slot <= 7);
  if (slot < 1 || slot > 7) return;
  auto& s = State().slots[static_cast<std::size_t>(slot)];
  if (!s) s = std::make_unique<ScreenImage>();
  *s = State().screen;
}

void RestoreScreen(int slot) {
  assert(slot >= 1 && slot <= 7);
  if (slot < 1 || slot > 7) return;
  // Restoring empties the slot: a second restore without a new save changes nothing. Saving to a
  // slot that is in use replaces its picture.
  auto& s = State().slots[static_cast<std::size_t>(slot)];
  if (s) State().screen = *s;
  s.reset();
}

// ---- Screen images ----------------------------------------------------------------------

ImageLoad LoadScreenImage(std::string_view fileName, ScreenImage& image) {
  auto data = services::ReadWholeFile(fileName);
  if (!data) return ImageLoad::kMissing;
  // 7 + 2 * 2000 makes 4007 bytes the least a file may have; longer ones are accepted and the rest
  // is ignored. The image is not touched unless this check passes.
  if (data->size() < 7 + 2 * kCells || static_cast<unsigned char>((*data)[0]) != 253) return ImageLoad::kBadFormat;
  for (int i = 0; i < kCells; ++i) {
    image[static_cast<std::size_t>(i)].ch = static_cast<std::uint8_t>((*data)[static_cast<std::size_t>(7 + 2 * i)]);
    image[static_cast<std::size_t>(i)].attr = static_cast<std::uint8_t>((*data)[static_cast<std::size_t>(8 + 2 * i)]);
  }
  return ImageLoad::kOk;
}

void RevealImage(int top, int left, int bottom, int right, const ScreenImage& image, int firstCellOffset) {
  static std::int32_t calibration = 0;
  if (calibration == 0) calibration = CalibrateDelay();
  // For the rectangle 1, 1, 25, 80 the middle is row 13, column 40, and the step is min(90 / 13,
  // 360 / 40) = 6 units, or 7.5 ms a frame. Both middles are divisors and must not be 0.
  int midRow = (top + bottom) / 2, midCol = (left + right) / 2;
  int step = std::min(90 / midRow, 360 / midCol);
  for (int c = midCol; c >= left; c -= 2) {
    // The row follows the column in proportion, so the window grows evenly around the middle: with
    // middle 13, 40, column 20 gives row 6 and a window from 6, 20 to 20, 60.
    int r = (c * midRow) / midCol;
    if (r < 1) r = 1;
    RestoreFromImage(r, c, 2 * midRow - r, 2 * midCol - c, 80, image.data(), (r - 1) * 80 + (c - 1) + firstCellOffset);
    Delay(step, calibration);
  }
  // The frames can stop short of the edges, in the example at columns 2 and 78, so the exact
  // rectangle is drawn last.
  RestoreFromImage(top, left, bottom, right, 80, image.data(), (top - 1) * 80 + (left - 1) + firstCellOffset);
}

// ---- Clock ---------------------------------------------------------------------------------

namespace detail {
void TickClock() {
  auto& clock = State().clock;
  if (!clock.running) return;
  long second = static_cast<long>(SecondsSinceMidnight());
  // Testing for a different second, not a later one, keeps the clock going when the count falls
  // back to 0 at midnight.
  if (second == clock.lastDrawn) return;
  clock.lastDrawn = second;
  PrintAt(TimeText(), clock.row, clock.col, clock.attr);
}
}  // namespace detail

void SetClock(int row, int col, int attr, bool on) {
  auto& clock = State().clock;
  if (!on) {
    clock.running = false;
    return;
  }
  clock.running = true;
  clock.row = row;
  clock.col = col;
  clock.attr = attr;
  // No second of the day is -1, so the tick that follows draws the time at once. Switching the
  // clock off leaves the last time on the screen.
  clock.lastDrawn = -1;
  detail::TickClock();
}

bool ClockRunning() { return State().clock.running; }

// ---- Pick list -------------------------------------------------------------------------------

void PickList(const std::vector<std::string>& items, int current, int& count, int& keyCode, int normalAttr,
              int highAttr, int rows, int columns, int gap, int top, int left) {
  const int total = count;
  const int page = rows * columns;
  const int width = items.empty() ? 0 : static_cast<int>(items[0].size());
  int& first = State().pick.pageFirst;
  // The first entry is rounded down to a page boundary: with 20 entries to a page, current 25
  // gives 21. Key code 3 keeps the page of the previous call, unless there has been none.
  if (keyCode != 3 || first < 1) first = 1 + ((current - 1) / page) * page;
  if (current < 1) current = 1;
  // The upper limit is applied last, so an empty list starts with current at 0.
  if (current > total) current = total;
  for (;;) {
    // The page scrolls by whole columns. With 10 rows and 2 columns, going from a page starting at
    // 21 up to entry 20 moves its start to 11; going from 1 down to entry 21 moves it to 11 as
    // well.
    if (current < first) first -= rows * ((first - current + rows - 1) / rows);
    if (current >= first + page) first += rows * ((current - first - page) / rows + 1);
    if (first < 1) first = 1;
    for (int i = 0; i < page; ++i) {
      int entry = first + i;
      // Entries run down each column before the next begins: with 10 rows, the twelfth on the page
      // is in the second row of the second column.
      int row = top + i % rows, col = left + (i / rows) * (width + gap);
      if (entry <= total && entry >= 1)
        PrintAt(items[static_cast<std::size_t>(entry - 1)], row, col, entry == current ? highAttr : normalAttr);
      else
        PrintAt(std::string(static_cast<std::size_t>(width), ' '), row, col, normalAttr);
    }
    // Every key counts: a run of cursor keys typed ahead moves the
    // highlight as far as it was typed.
    int k = detail::NextKeyCode();
    // The list closes on every ordinary key and on every extended key but the four cursor keys;
    // the caller learns from keyCode which it was.
    if (k > 0) {
      keyCode = k;
      break;
    }
    int scan = -k;
    if (scan == key::kDown) {
      if (current < total) ++current;
    } else if (scan == key::kUp) {
      if (current > 1) --current;
    } else if (scan == key::kLeft) {
      // Left and right move by one column, which is rows entries, and stop at the first or last
      // entry.
      current = current - rows < 1 ? 1 : current - rows;
    } else if (scan == key::kRight) {
      current = current + rows > total ? total : current + rows;
    } else {
      keyCode = k;
      break;
    }
  }
  count = current;
}

// ---- Display, sound, time -----------------------------------------------------------------------

int DisplayType() {
  auto& s = State();
  // 0 means not asked yet; the backend's answer is kept for later calls, and without a backend the
  // type is 7.
  if (s.displayType == 0) s.displayType = s.backend ? s.backend->DisplayType() : 7;
  return s.displayType;
}

void PlayNotes(std::string_view notes) {
  // The tune is recorded before it is played, so TunesPlayed also lists tunes that no backend
  // sounded.
  State().tunes.emplace_back(notes);
  if (State().backend) State().backend->Tune(std::string(notes));
}

const std::vector<std::string>& TunesPlayed() { return State().tunes; }

namespace {
double NowEpoch() { return State().backend ? State().backend->Now() : static_cast<double>(std::time(nullptr)); }

std::tm LocalTime(double epoch) {
  std::time_t t = static_cast<std::time_t>(epoch);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}
}  // namespace

double SecondsSinceMidnight() {
  double now = NowEpoch();
  std::tm tm = LocalTime(now);
  // The calendar fields hold whole seconds, so the fraction is added separately: 01:02:03.5 gives
  // 3723.5.
  double frac = now - static_cast<double>(static_cast<std::time_t>(now));
  return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + frac;
}

std::int64_t SecondsSinceEpoch() { return static_cast<std::int64_t>(std::floor(NowEpoch())); }

std::string DateText() {
  std::tm tm = LocalTime(NowEpoch());
  // Always ten characters: callers cut the year's last two digits out.
  char year[16];
  std::snprintf(year, sizeof year, "%04d", tm.tm_year + 1900);
  return services::TwoDigits(tm.tm_mon + 1) + "-" + services::TwoDigits(tm.tm_mday) + "-" + year;
}

std::string TimeText() {
  std::tm tm = LocalTime(NowEpoch());
  return services::TwoDigits(tm.tm_hour) + ":" + services::TwoDigits(tm.tm_min) + ":" + services::TwoDigits(tm.tm_sec);
}

// The value must not be 0, which RevealImage takes as not yet calibrated. Delay ignores it.
std::int32_t CalibrateDelay() { return 1; }

void Delay(int units, std::int32_t) {
  // The clock is drawn before the screen is presented, so the frame shown during the pause has the
  // current time. One unit is 1.25 ms; 0 units only refresh the display.
  detail::TickClock();
  detail::Present();
  if (units > 0 && State().backend) State().backend->Pause(units * 0.00125);
}

// ---- Whole screen -----------------------------------------------------------------------------------

const ScreenImage& Screen() { return State().screen; }

std::string ScreenRowText(int row) { return ReadScreenText(row, 1, kColumns); }

}  // namespace console
