/*
 * Refuses to start outside an installation, and finishes pending bank swaps and interrupted writes
 * before the export can run.
 */
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/ascii/ascii.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("ascii");
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(ascii::RunAscii);
}
