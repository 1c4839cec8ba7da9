// The start of the trainer: display test, menu texts, printer kind, grade
// thresholds, title picture, results log, the checks of the bank files,
// the two screen images and the main screen.
#pragma once
#include <string>

namespace trainer {

// Runs the start-up and then the main menu loop; returns the exit status.
int RunTrainer();

// Draws the main screen: the picture, the blue bar, the status line with
// date and time.
void DrawMainScreen();
// Writes the date (25, 3) and the time (25, 71) of the status line.
void DrawStatusDateTime();
// Today's date as dd.mm.yy.
std::string ShortDate();

}  // namespace trainer
