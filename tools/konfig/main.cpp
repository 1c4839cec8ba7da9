#include <string>
#include <vector>

#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/konfig/convert.h"
#include "tools/konfig/konfig.h"

int main(int argc, char** argv) {
  services::RecoverInterruptedWrites();
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The conversions work on the files named; the menu on the installation.
  if (!args.empty()) return konfig::RunConversion(args);
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("konfig");
  return console::RunProgram(konfig::RunKonfig);
}
