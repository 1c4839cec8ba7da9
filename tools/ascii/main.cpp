#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/ascii/ascii.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(ascii::RunAscii);
}
