// The call protocol shared by the menu modules (PULLDOWN, VERTMENU): one
// call handles at most one key, and the action value says what the call
// does and what came of it.
#pragma once

namespace toolkit::action {

inline constexpr int kModal = 0;      // read keys until the selection ends, then restore
inline constexpr int kOpen = 1;       // save what the menu covers, draw it, handle one key
inline constexpr int kRedisplay = 2;  // draw again over a restored screen, handle one key
inline constexpr int kContinue = 3;   // handle one key
inline constexpr int kSelected = 4;   // out: Enter, Esc or blank ended the selection; in: as kOpen
inline constexpr int kClose = 5;      // restore what the menu covered

}  // namespace toolkit::action
