#include "console/runtime.h"
#include "services/installation.h"
#include "tools/fueger/fueger.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("fueger");
  return console::RunProgram(fueger::RunFueger);
}
