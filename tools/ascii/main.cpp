#include "console/runtime.h"
#include "services/installation.h"
#include "tools/ascii/ascii.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("ascii");
  return console::RunProgram(ascii::RunAscii);
}
