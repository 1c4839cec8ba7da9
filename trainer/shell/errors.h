// The trainer's single error handler: every failed file or memory
// operation ends here and is turned into the outcome the trainer
// prescribes, chosen by the error number and errorContext:
//   53 while PRINTER.DAX is read (context 1): the file is created with the
//      line M and the start-up goes on;
//   53 otherwise: the missing-files box, then the program ends;
//    7, 14 (memory): the memory message, then the program ends;
//   63 and every other number: a message where there is one, then the
//      question session starts again at question 1 (SessionRestart).
// The program ends on a black screen with "FEHLER: " and errorContext.
//
// Memory failures of this system: std::bad_alloc (memory exhausted) is
// error 7; std::length_error (a text or list that would outgrow its limit)
// is error 14.
#pragma once
#include <new>
#include <stdexcept>

#include "services/errors.h"

namespace trainer {

// Ends the program the way every fatal error does: a black screen with
// "FEHLER: " and the error context on row 1.
[[noreturn]] void EndWithErrorScreen();

// The handler.  Returns only for a missing PRINTER.DAX at start-up
// (errorContext 1); otherwise it ends the program (ProgramExit) or throws
// SessionRestart after setting the session's current list entry to
// question 1 and currentIndex to 1.
void HandleError(int errorNumber);

// The start-up's cases: a missing PRINTER.DAX (context 1) is created and
// the start-up goes on (returns); another missing file and exhausted memory
// end the program as above; any other failure ends it at once with the
// end screen, since there is no session to go back to.
void HandleStartupError(int errorNumber);

// The error number of a failure the program's own code raised.
int ErrorNumberOf(const services::FileError& e);

// Runs body and hands the failures it raises to the handler: FileError
// with its number, exhausted memory as 7, an outgrown text as 14.  The
// session loop runs each question through it and catches SessionRestart
// at its re-entry point; the menu loop runs every command through it.
template <class Body>
void WithErrorHandler(Body&& body) {
  try {
    body();
  } catch (const services::FileError& e) {
    HandleError(ErrorNumberOf(e));
  } catch (const std::bad_alloc&) {
    HandleError(services::kOutOfMemory);
  } catch (const std::length_error&) {
    HandleError(services::kOutOfStringSpace);
  }
}

}  // namespace trainer
