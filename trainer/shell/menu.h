// The main menu loop of the trainer.
#pragma once

namespace trainer {

// Drives the menu bar and runs the chosen commands; ends the program
// through ENDE / Ja.
void RunMenuLoop();

}  // namespace trainer
