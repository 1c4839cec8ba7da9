/*
 * Runs the linker only inside an installation, after completing a bank swap and recovering
 * interrupted writes.
 */
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/fueger/fueger.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("fueger");
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(fueger::RunFueger);
}
