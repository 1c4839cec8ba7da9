// konfig: the menu of an installation, and the conversions of its text
// files for editing.
#include <string>
#include <vector>

#include "console/runtime.h"
#include "startup/startup.h"
#include "tools/konfig/convert.h"
#include "tools/konfig/konfig.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The conversions work on the files named; the menu on the installation.
  if (auto end = startup::Start(args, {konfig::kUsage, args.empty()})) return *end;
  if (!args.empty()) return konfig::RunConversion(args);
  return console::RunProgram(konfig::RunKonfig);
}
