// Stands in for a program of the suite installed setgid: writes to
// $PROBE_OUT/main whether it runs with a raised group and the printer
// setting it sees, then starts a child program (as the trainer starts the
// viewer) and a printout (as the printer command), each of which writes its
// effective group to $PROBE_OUT/child and $PROBE_OUT/printer.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "console/spawn.h"
#include "services/printer.h"
#include "services/settings.h"

int main() {
  const char* out = std::getenv("PROBE_OUT");
  if (!out) return 2;
  {
    std::ofstream main(std::string(out) + "/main");
    main << (::getegid() != ::getgid() ? "raised" : "plain") << "\n" << services::GetSettings().printer << "\n";
  }
  console::SpawnAndWait({"/bin/sh", "-c", "id -g > " + std::string(out) + "/child"});
  services::PrinterStream printout(1);
  printout.Write("x");
  printout.Close();
  return 0;
}
