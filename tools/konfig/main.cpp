#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/konfig/konfig.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(konfig::RunKonfig);
}
