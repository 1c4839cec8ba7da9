// savga NAME: shows NAME.PCX until a key is pressed.
#include <string>
#include <vector>

#include "bank/bankswap.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/privileges.h"
#include "services/recovery.h"
#include "viewer/savga.h"

int main(int argc, char** argv) {
  services::KeepRaisedRightsOnlyInTrustedInstallation();
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  // Command lines are UTF-8 on this system; the program works in CP437.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(services::Utf8ToCp437(argv[i]));
  return console::RunProgram([&] { return viewer::RunViewer(args); });
}
