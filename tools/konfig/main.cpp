#include <string>
#include <vector>

#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/konfig/convert.h"
#include "tools/konfig/konfig.h"

int main(int argc, char** argv) {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The conversions work on the files named; the menu on the installation.
  if (!args.empty()) return konfig::RunConversion(args);
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("konfig");
  return console::RunProgram(konfig::RunKonfig);
}
