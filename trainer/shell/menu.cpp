#include "trainer/shell/menu.h"

#include "console/console.h"

namespace trainer {

// Until the menu bar is in place the trainer waits at its main screen for
// a key and ends.
void RunMenuLoop() { console::WaitKey(); }

}  // namespace trainer
