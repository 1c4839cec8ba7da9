#include <string>
#include <vector>

#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/recovery.h"
#include "tools/konfig/convert.h"
#include "tools/konfig/konfig.h"

int main(int argc, char** argv) {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty()) return konfig::RunConversion(args);
  return console::RunProgram(konfig::RunKonfig);
}
