#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/wandler/wandler.h"

int main() {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(wandler::RunWandler);
}
