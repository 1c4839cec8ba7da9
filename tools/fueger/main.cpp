#include "console/runtime.h"
#include "services/installation.h"
#include "services/recovery.h"
#include "tools/fueger/fueger.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("fueger");
  services::RecoverInterruptedWrites();
  return console::RunProgram(fueger::RunFueger);
}
