/*
 * Edits a string in place on one screen row. TEXTIN copies the caller's text into a Field, whose
 * blank-padded copy, cursor p and length n carry the editing state, then handles polled keys one
 * at a time. An edit changes the copy and redraws the cells it touched, so later keys work on what
 * the screen shows. The caller's string is written only in finish, which cuts the padding off and
 * hides the cursor.
 */
#include "toolkit/textin.h"

#include "console/console.h"

namespace toolkit {

using namespace console;

namespace {

// Cursor shapes (scan lines of the cell): a thin line while overwriting, a
// block while inserting; the terminal shows them as two different cursors.
void OverwriteCursor() { SetCursorShape(6, 7); }
void InsertCursor() { SetCursorShape(0, 7); }

constexpr const char* kRefusalTune = "L16O3EC";

// Positions count from 1, and p may reach width + 1, one past the last cell. Blanks inside the
// text belong to it: with "AB" in a field of 5, moving to position 4 and typing X gives "AB X" and
// n = 4.
struct Field {
  int row = 1;
  int col = 1;  // first cell of the field
  int width = 0;
  int attr = 7;
  std::string copy;  // the working copy, padded with blanks to width
  int p = 1;         // cursor position in the field, 1-based
  int n = 0;         // characters up to the last one typed
  bool insert = false;

  char& At(int pos) { return copy[static_cast<std::size_t>(pos - 1)]; }
  // The cursor may stand one cell behind the field; never past the screen.
  void Place() const { Locate(row, col + p - 1 > kColumns ? kColumns : col + p - 1); }
  // Writes the field from position from to its end.
  void RedrawFrom(int from) const {
    if (from > width) return;
    PrintAt(std::string_view(copy).substr(static_cast<std::size_t>(from - 1)), row, col + from - 1, attr);
  }
  // The blank appended after the erase keeps copy exactly width characters long, which At and
  // RedrawFrom rely on. pos must lie in 1 to width.
  void DeleteAt(int pos) {
    copy.erase(static_cast<std::size_t>(pos - 1), 1);
    copy.push_back(' ');
    RedrawFrom(pos);
    --n;
  }
};

}  // namespace

void TEXTIN(std::string& text, int width, bool digitsOnly, bool capitals, int& exitCode, int attr) {
  Field f;
  f.row = CursorRow();
  f.col = CursorColumn();
  f.width = width;
  f.attr = attr;
  const std::string original = text;

  // Start: the field shows `start` with the cursor on its first cell.
  // Returns false when the text does not fit the field.
  auto start = [&](const std::string& from) {
    f.copy = from;
    f.p = 1;
    f.n = static_cast<int>(f.copy.size());
    // Tested before the padding, because resize would cut a longer text. Nothing has been drawn
    // yet at this point.
    if (f.n > width) return false;
    f.copy.resize(static_cast<std::size_t>(width), ' ');
    PrintAt(f.copy, f.row, f.col, attr);
    f.Place();
    OverwriteCursor();
    ShowCursor(true);
    return true;
  };

  exitCode = kInputDone;
  f.insert = false;
  if (!start(original)) return;

  auto finish = [&](int code) {
    exitCode = code;
    f.insert = false;
    OverwriteCursor();
    text = f.copy.substr(0, static_cast<std::size_t>(f.n));
    ShowCursor(false);
  };

  for (;;) {
    // Insert mode needs a typed character under the cursor; past the last one, typing only
    // appends. This test also ends insert mode after kAltC, which leaves p = 1 and n = 0.
    if (f.insert && f.p > f.n) {
      f.insert = false;
      OverwriteCursor();
    }
    // Reached by moving right out of the last cell, or by kEnd in a full field, where n = width
    // makes p = width + 1.
    if (f.p > width) return finish(kInputDone);
    const std::string k = PollKey();
    if (k.empty()) continue;

    if (k.size() >= 2 && k[0] == '\0') {
      const int scan = static_cast<unsigned char>(k[1]);
      switch (scan) {
        case key::kF1: return finish(kInputF1);
        case key::kF2: return finish(kInputF2);
        case key::kF3: return finish(kInputF3);
        case key::kF4: return finish(kInputF4);
        case key::kF5: return finish(kInputF5);
        case key::kF9: return finish(kInputF9);
        case key::kShiftTab:
        case key::kUp: return finish(kInputBack);
        case key::kHome:
        case key::kDown: return finish(kInputDone);
        case key::kLeft:
          if (f.p == 1) return finish(kInputBack);
          --f.p;
          break;
        case key::kRight: ++f.p; break;
        case key::kEnd: f.p = f.n + 1; break;
        case key::kIns:
          if (f.insert) {
            f.insert = false;
            OverwriteCursor();
          } else if (f.p <= f.n && f.n < width) {
            f.insert = true;
            InsertCursor();
          }
          break;
        case key::kDel:
          if (f.p <= f.n) f.DeleteAt(f.p);
          break;
        // Skips blanks to the left, then goes to the start of that word: in "AB CD", position 4
        // leads to 1 and position 5 to 4.
        case key::kCtrlLeft: {
          int q = f.p - 1;
          while (q >= 1 && f.At(q) == ' ') --q;
          while (q > 1 && f.At(q - 1) != ' ') --q;
          f.p = q < 1 ? 1 : q;
          break;
        }
        case key::kCtrlRight: {
          int q = f.p;
          while (q <= f.n && f.At(q) != ' ') ++q;
          while (q <= f.n && f.At(q) == ' ') ++q;
          // Without a further word q ends at n + 1, and the cursor stays where it is.
          if (q <= f.n) f.p = q;
          break;
        }
        case key::kCtrlEnd:
          if (f.p <= f.n) {
            for (int i = f.p; i <= f.n; ++i) f.At(i) = ' ';
            f.RedrawFrom(f.p);
            f.n = f.p - 1;
          }
          break;
        case key::kAltC:
          f.copy.assign(static_cast<std::size_t>(width), ' ');
          f.p = 1;
          f.n = 0;
          PrintAt(f.copy, f.row, f.col, attr);
          OverwriteCursor();
          ShowCursor(true);
          break;
        case key::kAltR:
          f.insert = false;
          // The result can be ignored: the same text already fitted when editing began.
          start(original);
          break;
        default: break;
      }
      f.Place();
      continue;
    }

    unsigned char c = static_cast<unsigned char>(k[0]);
    if (c < 32) {
      if (c == key::kBackspace) {
        if (f.p > 1) {
          --f.p;
          f.DeleteAt(f.p);
          f.Place();
        }
      } else if (c == key::kTab || c == key::kEnter) {
        return finish(kInputDone);
      } else if (c == key::kEsc) {
        return finish(kInputEsc);
      }
      continue;
    }

    if (capitals && c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
    if (digitsOnly && (c < '0' || c > '9')) {
      PlayNotes(kRefusalTune);
      continue;
    }
    const int at = f.p;
    if (f.insert) {
      // Insert mode runs only while n < width, so the character dropped from the end is padding,
      // not text.
      f.copy.insert(static_cast<std::size_t>(at - 1), 1, static_cast<char>(c));
      f.copy.pop_back();
      ++f.n;
      f.RedrawFrom(at);
      ++f.p;
      f.Place();
      if (f.n == width) return finish(kInputDone);
    } else {
      f.At(at) = static_cast<char>(c);
      PrintAt(std::string(1, static_cast<char>(c)), f.row, f.col + at - 1, attr);
      ++f.p;
      if (at > f.n) f.n = at;
      f.Place();
      // Overwriting inside a full field goes on; only typing into its last cell ends the input.
      if (f.n == width && f.p > f.n) return finish(kInputDone);
    }
  }
}

}  // namespace toolkit
