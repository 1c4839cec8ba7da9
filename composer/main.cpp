// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "console/runtime.h"
#include "services/recovery.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(composer::RunComposer);
}
