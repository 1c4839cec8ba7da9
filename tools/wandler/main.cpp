#include "console/runtime.h"
#include "services/installation.h"
#include "tools/wandler/wandler.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("wandler");
  return console::RunProgram(wandler::RunWandler);
}
