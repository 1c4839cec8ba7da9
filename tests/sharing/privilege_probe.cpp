// Stands in for a program of the suite installed setuid or setgid: settles
// its rights in the installation as the programs do at their start, writes
// to $PROBE_OUT/main whether it runs with raised rights and the printer
// setting it sees, then starts a child program (as the trainer starts the
// viewer) and a printout (as the printer command), each of which writes its
// effective user and group to $PROBE_OUT/child and $PROBE_OUT/printer.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/spawn.h"
#include "services/printer.h"
#include "services/privileges.h"
#include "services/settings.h"

int main() {
  const char* out = std::getenv("PROBE_OUT");
  if (!out) return 2;
  services::KeepRaisedRightsOnlyInTrustedInstallation();
  {
    std::ofstream main(std::string(out) + "/main");
    main << (services::RunsWithRaisedRights() ? "raised" : "plain") << "\n" << services::GetSettings().printer << "\n";
  }
  console::SpawnAndWait({"/bin/sh", "-c", "echo $(id -u) $(id -g) > " + std::string(out) + "/child"});
  services::PrinterStream printout(1);
  printout.Write("x");
  printout.Close();
  return 0;
}
