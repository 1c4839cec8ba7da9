// The main menu loop of the trainer and its command table.
#pragma once

namespace trainer {

// Drives the menu bar one step at a time, keeps the status-line time
// current, reacts to Page up / Page down and runs the chosen commands.
// Never returns: the program ends through ENDE / Ja or a fatal error.
[[noreturn]] void RunMenuLoop();

// Clears the screen (unless told not to), stops the clock, reloads the two
// screen images and draws the main screen with its status line again.
// The menu bar is opened anew afterwards.
void RebuildMainScreen(bool clearFirst = true);

}  // namespace trainer
