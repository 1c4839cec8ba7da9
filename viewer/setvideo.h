// SETVIDEO: switches the graphics card into the mode a picture asks for.
#pragma once
#include "viewer/vga.h"

namespace viewer {

// Switches the card into a mode.  The display memory is cleared,
// the palette and colour registers get the defaults of the mode, and the
// text grid is emptied.
void SetVideo(VgaCard& card, VideoMode mode);
// Programs the Hercules card for graphics and clears its page.
void SetHerculesGraphics(VgaCard& card);

}  // namespace viewer
