// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "console/runtime.h"
#include "services/installation.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("klausur");
  return console::RunProgram(composer::RunComposer);
}
