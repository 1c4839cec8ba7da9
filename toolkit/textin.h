// TEXTIN: the one-line text editor of the suite.  Edits `text` in a field
// of `width` cells that starts at the cursor, in overwrite or insert mode,
// and ends on keys the caller tells apart by the exit code.
#pragma once
#include <string>

namespace toolkit {

// Exit codes.
inline constexpr int kInputDone = 0;  // Enter, Tab, Down, Home, field full, cursor left the field
inline constexpr int kInputBack = 1;  // Shift+Tab, Up, Left on the first position
inline constexpr int kInputEsc = 2;   // Esc (the edited text comes back too)
inline constexpr int kInputF1 = 5;
inline constexpr int kInputF2 = 7;
inline constexpr int kInputF3 = 9;
inline constexpr int kInputF4 = 11;
inline constexpr int kInputF5 = 12;
inline constexpr int kInputF9 = 13;

// The caller puts the cursor on the first cell of the field.  text in: the
// starting text (longer than width: returned at once, unchanged, code 0);
// out: the edited text without the filling blanks.  digitsOnly refuses all
// printable keys but 0..9 (with the refusal tune); capitals turns a..z into
// A..Z.  The field is drawn in attr.  On return the cursor is hidden where
// editing ended and the field shows the edited text.
void TEXTIN(std::string& text, int width, bool digitsOnly, bool capitals, int& exitCode, int attr);

}  // namespace toolkit
