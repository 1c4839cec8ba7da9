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

// The colours a terminal shows: kTrueColour when COLORTERM says
// "truecolor" or "24bit" or the terminal description has the RGB (or Tc)
// flag, else 256, 16 or 8 from the colour count of the description, 0
// without colours.
inline constexpr int kTrueColour = 1 << 24;
int ColourCount(bool hasColours, int describedColours, bool rgbFlag, const char* colorterm);

}  // namespace console
