#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/privileges.h"
#include "services/recovery.h"
#include "trainer/shell/startup.h"

int main() {
  services::KeepRaisedRightsOnlyInTrustedInstallation();
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("sapi_5a");
  if (const int status = services::RefuseUnreadableSettings("sapi_5a")) return status;
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return console::RunProgram(trainer::RunTrainer);
}
