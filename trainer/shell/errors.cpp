#include "trainer/shell/errors.h"

#include "console/console.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

void EndWithErrorScreen() {
  PrintAt(std::string(kCells, "█"_cp[0]), 1, 1, 0);
  SetColour(7, 0);
  Locate(1, 1);
  // The context stands in the next print zone, column 15.
  std::string zone = "FEHLER: ";
  zone.resize(14, ' ');
  PrintText(zone + services::RealText(Trainer().errorContext), false);
  throw ProgramExit{kExitRefused};
}

namespace {

void MissingFilesBox() {
  SaveScreen(4);
  DrawBox(9, 13, 12, 73, 1, 79);
  PrintAt(" ACHTUNG! ES SIND NICHT ALLE BENÖTIGTEN DATEIEN VORHANDEN. "_cp, 10, 14, 79);
  PrintAt(" PROGRAMM WIRD ABGEBROCHEN !!!                             "_cp, 11, 14, 79);
  while (PollKey().empty()) {
  }
  RestoreScreen(4);
}

}  // namespace

void HandleStartupError(int errorNumber) {
  SetClock(1, 72, 31, false);
  services::CloseAllFiles();
  auto& t = Trainer();
  if (errorNumber == services::kFileNotFound && t.errorContext == 1) {
    services::ReplaceFile("PRINTER.DAX", "M\r\n");
    t.errorContext = 0;
    return;
  }
  if (errorNumber == services::kFileNotFound) MissingFilesBox();
  EndWithErrorScreen();
}

}  // namespace trainer
