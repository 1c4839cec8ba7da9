#include "console/runtime.h"
#include "services/installation.h"
#include "trainer/shell/startup.h"

int main() {
  if (!services::IsInstallation()) return services::RefuseOutsideInstallation("sapi_5a");
  return console::RunProgram(trainer::RunTrainer);
}
