/*
 * Runs the import screen inside an installation only, once interrupted work has been dealt with.
 */
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/wandler/wandler.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("wandler");
  // A swap left unfinished is completed first, because RunWandler removes leftover new-bank files
  // before importing.
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(wandler::RunWandler);
}
