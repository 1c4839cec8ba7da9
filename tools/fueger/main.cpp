#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/fueger/fueger.h"

int main() {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(fueger::RunFueger);
}
