// klausur: the exam composer of SAPIENTRON.
#include <iostream>

#include "composer/composer.h"
#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"

int main(int argc, char** argv) {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("klausur");
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  if (argc > 1) return composer::RunKlausurCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout);
  return console::RunProgram(composer::RunComposer);
}
