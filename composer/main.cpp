// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"

int main() {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(composer::RunComposer);
}
