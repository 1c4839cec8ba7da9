// What every program of the suite does first in the program directory:
// clear away what writers that were interrupted (killed, a crash, a power
// cut) left behind, so no stale copy of a file outlives the next start.
#pragma once

namespace services {

// Called from the main of every program before anything else.
void RecoverInterruptedWrites();

}  // namespace services
