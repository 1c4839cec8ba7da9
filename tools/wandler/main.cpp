#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/wandler/wandler.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(wandler::RunWandler);
}
