#include "trainer/calc/calc.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bank/numbers.h"
#include "console/console.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/printer.h"
#include "services/strings.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kWindowAttr = 79;
constexpr int kFieldAttr = 112;
constexpr int kFieldWidth = 13;
constexpr double kEntryLimit = 1e10;
// The largest result the 14-character picture is allowed to show.
constexpr double kOverflowLimit = 99899998208.0;
constexpr const char* kErrorTune = "L16N40N36";
constexpr int kPrinterPort = 1;

// One open calculator: its place, the tape and the printer.
struct Tape {
  int top = 0, left = 0;
  int line = 0;  // the current tape line
  double entry = 0, accumulator = 0;
  char pending = 0;  // + - * / =
  bool divisionError = false;
  bool printing = false;
  std::unique_ptr<services::PrinterStream> printer;
  int printColumn = 1;  // where the next printed character goes
};

// The next key code; polling, so that digits typed quickly are not lost.
int NextKey() {
  for (;;) {
    std::string k = PollKey();
    if (!k.empty()) return key::CodeOf(k);
  }
}

std::string Picture(double value, int width) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.2f", value);
  std::string picture(static_cast<std::size_t>(width - 3), '#');
  return services::FormatNumber(digits, picture + ".##");
}

// Sends text to the printer while printing is on; a printer that stops
// taking output is a device fault for the trainer's error handler.
void Print(Tape& t, std::string_view text) {
  if (!t.printing || !t.printer) return;
  if (t.printer->Write(text) != -1) {
    t.printer.reset();
    t.printing = false;
    throw services::FileError{services::kDeviceFault};
  }
  for (char c : text) t.printColumn = (c == '\n' || c == '\r') ? 1 : t.printColumn + 1;
}

// Blanks up to the column (the next character is printed there).
void PrintTab(Tape& t, int column) {
  if (t.printColumn < column) Print(t, std::string(static_cast<std::size_t>(column - t.printColumn), ' '));
}

void Label(const Tape& t, const std::string& text, int column) { PrintAt(text, t.top + 17, column, kWindowAttr); }

void NewCalculation(Tape& t) {
  t.entry = 0;
  t.accumulator = 0;
  t.pending = 0;
  t.line = t.top + 2;
}

// F7: switches printing on once the printer is ready (a key first leaves
// it off), or off again.  The printer is asked again every second.
void TogglePrinting(Tape& t) {
  if (t.printing) {
    t.printing = false;
    if (t.printer) t.printer->Close();
    t.printer.reset();
    Label(t, "╡  F7  DRUCKER   ╞"_cp, t.left + 2);
    return;
  }
  Label(t, "╡ DRUCKER IST AUS ╞"_cp, t.left + 2);
  for (;;) {
    if (services::PrinterReady(kPrinterPort)) {
      auto stream = std::make_unique<services::PrinterStream>(kPrinterPort);
      if (stream->IsOpen()) {
        t.printer = std::move(stream);
        t.printing = true;
        t.printColumn = 1;
        Label(t, "═════╡ DRUCK ╞═════"_cp, t.left + 2);
        return;
      }
    }
    WakeAfter(1);
    if (!PollKey().empty()) return;
  }
}

// The result line on row: "=" (a blank on the first line) and the
// accumulator, or the overflow or division marks.
void ResultLine(Tape& t, int row, bool first) {
  const int c = t.left;
  PrintAt(first ? " " : "=", row, c + 3, kWindowAttr);
  std::string shown;
  if (t.accumulator > kOverflowLimit) {
    PlayNotes(kErrorTune);
    PrintAt(std::string(14, '%'), row, c + 4, kWindowAttr);
  } else if (t.divisionError) {
    PrintAt("             ∞"_cp, row, c + 4, kWindowAttr);
  } else {
    PrintAt(Picture(t.accumulator, 14), row, c + 4, kWindowAttr);
    PaintRect(row, c + 2, row, c + 19, kWindowAttr);
  }
  if (t.printing) {
    PrintTab(t, 9);
    Print(t, first ? "  " : "= ");
    Print(t, t.divisionError ? "             ∞"_cp : Picture(t.accumulator, 14) + " *");
    Print(t, "\r\n");
  }
}

// The next tape line gets the operator; the tape scrolls by two lines
// once it would pass its last line.
void Advance(Tape& t, char op) {
  t.line += 2;
  t.pending = op;
  if (t.line > t.top + 15) {
    ScrollRectUp(t.top + 2, t.left + 1, t.top + 16, t.left + 20, 2);
    t.line = t.top + 15;
  }
  PrintAt(std::string(1, op), t.line, t.left + 3, kWindowAttr);
  if (t.printing) {
    PrintTab(t, 9);
    Print(t, std::string(1, op));
  }
}

// W (new calculation) or E / Esc (close).  True when the calculator closes.
bool EndQuestion(Tape& t) {
  Label(t, "╡(W)EITER / (E)NDE ╞"_cp, t.left + 1);
  ShowCursor(false);
  // A key typed ahead of the question ends the calculator; none is waited
  // for here.
  WakeAfter(0);
  if (!PollKey().empty()) return true;
  for (;;) {
    int k = NextKey();
    if (k >= 'a' && k <= 'z') k -= 32;
    if (k == 'E' || k == key::kEsc) return true;
    if (k == 'W') {
      ClearRect(t.top + 1, t.left + 1, t.top + 16, t.left + 20, kWindowAttr);
      Label(t, "═╡  F7  DRUCKER   ╞═"_cp, t.left + 1);
      NewCalculation(t);
      return false;
    }
  }
}

char OperatorOf(int code) {
  switch (code) {
    case kCalcPlus: return '+';
    case kCalcMinus: return '-';
    case kCalcTimes: return '*';
    case kCalcDivide: return '/';
    default: return '=';
  }
}

void Calculate(Tape& t) {
  const int c = t.left;
  for (;;) {
    ShowCursor(true);
    t.divisionError = false;
    std::string text;
    const int code = CalcNumberField(kFieldAttr, t.line, c + 5, text);
    t.entry = bank::NumericValue(text);
    if (code == kCalcPrint) {
      TogglePrinting(t);
      continue;
    }
    if (code == kCalcEsc) return;
    const char op = OperatorOf(code);
    const std::string entryText = CalcEntryText(t.entry);
    PrintAt(entryText, t.line, c + 5, kWindowAttr);
    PaintRect(t.line, c + 3, t.line, c + 19, kWindowAttr);
    if (t.printing) {
      PrintTab(t, 12);
      Print(t, entryText);
      Print(t, "\r\n");
    }
    if (t.line == t.top + 2) {
      // The first number starts the calculation.
      t.accumulator = t.entry;
      t.entry = 0;
      ResultLine(t, t.line, true);
      Advance(t, op);
      continue;
    }
    const bool ended = t.pending == '=';
    switch (t.pending) {
      case '+': t.accumulator += t.entry; break;
      case '-': t.accumulator -= t.entry; break;
      case '*': t.accumulator *= t.entry; break;
      case '/':
        if (t.entry == 0) {
          t.accumulator = 0;
          t.divisionError = true;
        } else {
          t.accumulator /= t.entry;
        }
        break;
      default: break;  // "=": the result stands; only the end question follows
    }
    ResultLine(t, t.line + 1, false);
    if (ended || code == kCalcEnter) {
      if (EndQuestion(t)) return;
      continue;
    }
    Advance(t, op);
  }
}

}  // namespace

std::string CalcEntryText(double value) { return Picture(value, 13); }
std::string CalcResultText(double value) { return Picture(value, 14); }

int CalcNumberField(int attr, int row, int column, std::string& text) {
  ShowCursor(false);
  PrintAt(std::string(kFieldWidth, ' '), row, column, attr);
  int p = 0;  // cursor cell, 0-based
  bool insert = false;
  for (;;) {
    text = ReadScreenText(row, column, kFieldWidth);
    p = std::clamp(p, 0, kFieldWidth - 1);
    Locate(row, column + p);
    if (insert)
      SetCursorShape(0, 7);
    else
      SetCursorShape(7, 7);
    ShowCursor(true);
    const int k = NextKey();
    int exitCode = -1;
    switch (k) {
      case '+': exitCode = kCalcPlus; break;
      case '-': exitCode = kCalcMinus; break;
      case '*': exitCode = kCalcTimes; break;
      case '/': exitCode = kCalcDivide; break;
      case '=': exitCode = kCalcEquals; break;
      case key::kEnter: exitCode = kCalcEnter; break;
      case key::kEsc: exitCode = kCalcEsc; break;
      case -key::kF7: exitCode = kCalcPrint; break;
      default: break;
    }
    if (exitCode >= 0) {
      if (bank::NumericValue(text) > kEntryLimit) {
        PlayNotes(kErrorTune);
        continue;
      }
      return exitCode;
    }
    std::string cells = text;
    switch (k) {
      case -key::kHome: p = 0; break;
      case -key::kEnd: {
        const auto last = cells.find_last_not_of(' ');
        p = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
        break;
      }
      case -key::kLeft: --p; break;
      case -key::kRight: ++p; break;
      case -key::kIns: insert = !insert; break;
      case -key::kDel:
        cells.erase(static_cast<std::size_t>(p), 1);
        cells.push_back(' ');
        break;
      case key::kBackspace:
        if (p == kFieldWidth - 1) {
          if (cells[static_cast<std::size_t>(p)] == ' ') --p;
          cells[static_cast<std::size_t>(p)] = ' ';
        } else if (p > 0) {
          --p;
          cells[static_cast<std::size_t>(p)] = ' ';
        }
        break;
      default:
        if ((k >= '0' && k <= '9') || k == '.') {
          if (insert) {
            cells.insert(static_cast<std::size_t>(p), 1, static_cast<char>(k));
            cells.resize(kFieldWidth);
          } else {
            cells[static_cast<std::size_t>(p)] = static_cast<char>(k);
          }
          ++p;
        }
        break;
    }
    if (cells != text) PrintAt(cells, row, column, attr);
  }
}

void CALC(int top, int left) {
  const int cursorRow = CursorRow(), cursorCol = CursorColumn();
  const bool cursorShown = CursorVisible();
  CellBuffer saved;
  SaveRect(top, left, top + 17, left + 21, saved);
  ClearRect(top, left, top + 17, left + 21, kWindowAttr);
  DrawBox(top, left, top + 17, left + 21, 2, kWindowAttr);
  Tape t;
  t.top = top;
  t.left = left;
  PrintAt("╡   RECHNER  ╞"_cp, top, left + 4, kWindowAttr);
  Label(t, "╡  F7  DRUCKEN   ╞"_cp, left + 2);
  NewCalculation(t);
  Calculate(t);
  if (t.printer) t.printer->Close();
  RestoreRect(top, left, top + 17, left + 21, saved);
  Locate(cursorRow, cursorCol);
  ShowCursor(cursorShown);
}

}  // namespace trainer
