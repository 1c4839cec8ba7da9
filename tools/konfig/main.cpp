#include "console/runtime.h"
#include "services/installation.h"
#include "tools/konfig/konfig.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("konfig");
  return console::RunProgram(konfig::RunKonfig);
}
