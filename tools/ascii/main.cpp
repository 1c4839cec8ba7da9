#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/ascii/ascii.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("ascii");
  services::RecoverInterruptedWrites();
  return console::RunProgram(ascii::RunAscii);
}
