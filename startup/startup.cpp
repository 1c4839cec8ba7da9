/*
 * Runs the start-up steps in a fixed order and returns the first exit status one of them yields,
 * so a program that is refused leaves interrupted work as it found it.
 */
#include "startup/startup.h"

#include "bank/bankswap.h"
#include "services/installation.h"
#include "services/privileges.h"
#include "services/recovery.h"

namespace startup {

std::optional<int> Start(const std::vector<std::string>& args, const Needs& needs) {
  if (auto answered = services::AnswerHelpOrVersion(args, needs.usage)) return answered;
  // Before anything of the installation is read.
  services::KeepRaisedRightsOnlyInTrustedInstallation();
  const std::string name = services::CalledName();
  if (needs.installation && !services::IsInstallation()) return services::RefuseOutsideInstallation(name);
  // A status of 0 means no objection and the start goes on; any other value becomes the caller's
  // exit status.
  if (needs.settings)
    if (const int status = services::RefuseUnreadableSettings(name)) return status;
  if (needs.completeInterrupted) {
    bank::CompleteBankSwap();
    services::RecoverInterruptedWrites();
  }
  return std::nullopt;
}

}  // namespace startup
