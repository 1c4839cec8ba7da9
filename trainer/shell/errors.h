// The trainer's single error handler: every failed file or memory
// operation ends here and is turned into the outcome the trainer
// prescribes, chosen by the error number and errorContext.
#pragma once

namespace trainer {

// Ends the program the way every fatal error does: a black screen with
// "FEHLER: " and the error context on row 1.
[[noreturn]] void EndWithErrorScreen();

// The start-up cases: a missing PRINTER.DAX (context 1) is created holding
// the line M and the start-up goes on (returns); any other missing file
// shows the missing-files box and ends the program after a key.
void HandleStartupError(int errorNumber);

}  // namespace trainer
