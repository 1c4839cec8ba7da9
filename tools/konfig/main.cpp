#include <string>
#include <vector>

#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/konfig/convert.h"
#include "tools/konfig/konfig.h"

int main(int argc, char** argv) {
  services::RecoverInterruptedWrites();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) return konfig::RunConversion(args);
  return console::RunProgram(konfig::RunKonfig);
}
