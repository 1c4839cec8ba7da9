/*
 * Starts the exchange program: it refuses a wrong place or unreadable settings, then finishes a
 * bank swap and interrupted writes before RunAustausch gets the arguments.
 */
#include <iostream>

#include "bank/bankswap.h"
#include "exchange/austausch.h"
#include "services/installation.h"
#include "services/recovery.h"

int main(int argc, char** argv) {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("austausch");
  if (const int status = services::RefuseUnreadableSettings("austausch")) return status;
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return exchange::RunAustausch(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
