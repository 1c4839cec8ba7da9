#include "console/runtime.h"
#include "services/recovery.h"
#include "trainer/shell/startup.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(trainer::RunTrainer);
}
