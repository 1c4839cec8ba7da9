// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("klausur");
  // Both calls come before RunProgram, so the composer first reads the bank and exam files after
  // they have run.
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(composer::RunComposer);
}
