// The trainer's control flow across calls: abandoning a menu command and
// re-entering the question session after an error.  Each is caught at one
// place only; they are not error reports and derive from nothing.
#pragma once

namespace trainer {

// Thrown by RequireLogin when nobody is logged in: the command is left at
// once and the menu loop goes on.  Caught by the menu loop.
struct CommandAbandoned {};

// Thrown by the error handler for every error that does not end the
// program: the session's current list entry and currentIndex have been set
// to question 1, and the session loop starts again at its re-entry point.
// Caught by the session loop; a restart that reaches the menu loop (no
// session was running) just returns to the menu.
struct SessionRestart {};

}  // namespace trainer
