// The terminal backend on ncursesw: shows the cell screen, reads keys.
#pragma once
#include <memory>

#include "console/runtime.h"

namespace console {

// Opens the terminal.  Throws ProgramExit after a clear message when the
// terminal is smaller than 80 x 25.
std::unique_ptr<Backend> OpenTerminalBackend();

// Colour pair of an attribute and the ANSI colour of a VGA colour.
int AnsiColour(int vgaColour, int terminalColours);

}  // namespace console
