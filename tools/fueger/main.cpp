#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/fueger/fueger.h"

int main() {
  services::RecoverInterruptedWrites();
  return console::RunProgram(fueger::RunFueger);
}
