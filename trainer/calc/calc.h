// CALC: the pop-up adding machine of a question session (F2).  Numbers are
// typed one per tape line, each followed by an operator key; every step
// shows the running result on the next line; Enter ends a calculation, "="
// one step later.  F7 prints the tape on the printer of the settings.
#pragma once
#include <string>

namespace trainer {

// The window covers rows top .. top + 17 and columns left .. left + 21
// (the session uses top 2, left 50).  Returns when the learner leaves with
// Esc or E; the screen under the window and the cursor are put back.
// A printer that fails while the tape is printed raises
// services::FileError for the trainer's error handler.
void CALC(int top, int left);

// Exit codes of the calculator's number field.
inline constexpr int kCalcPlus = 1, kCalcMinus = 2, kCalcTimes = 3, kCalcDivide = 4, kCalcEquals = 5,
                     kCalcPrint = 7, kCalcEnter = 13, kCalcEsc = 27;

// The 13-cell number field at (row, column) in attr: digits and ".", with
// overwrite and insert mode; ends on an operator key, F7, Enter or Esc
// (the exit code), never with a number above 10^10.  text: the field's
// characters when it ended.
int CalcNumberField(int attr, int row, int column, std::string& text);

// The number pictures of the tape: right-aligned with two decimals in 13
// (entries) and 14 (results) characters; a number too wide for the
// picture starts with "%".
std::string CalcEntryText(double value);
std::string CalcResultText(double value);

}  // namespace trainer
