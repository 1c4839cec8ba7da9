#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"
#include "trainer/shell/startup.h"

int main() {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(trainer::RunTrainer);
}
