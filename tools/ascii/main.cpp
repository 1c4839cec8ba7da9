#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/ascii/ascii.h"

int main() {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(ascii::RunAscii);
}
