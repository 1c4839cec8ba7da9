/*
 * Decides whether the current directory is an installation and prints the refusals of programs
 * that cannot start there. The settings refusal returns 0 without printing when nothing is wrong,
 * so its result serves as both test and exit status.
 */
#include "services/installation.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "services/files.h"
#include "services/settings.h"

namespace services {

bool IsInstallation() {
  // One mark is enough, so a directory that has lost some of these files still counts.
  for (const char* mark : {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX", "ANZFRAGN.DAX", "SATZ.DAX", "FIKAT.CHR",
                           "MASTER.DAX", "USERSN.DAX", "SAPIENTRON.INI"})
    if (FindFile(mark)) return true;
  return false;
}

int RefuseOutsideInstallation(std::string_view program) {
  // With ec the call does not throw; on failure the message uses a general phrase instead of the
  // path.
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  std::fprintf(stderr, "%.*s: %s ist keine SAPIENTRON-Installation (keine FRAGEN.DAX); eine neue anlegen mit: %s\n",
               static_cast<int>(program.size()), program.data(), ec ? "Das aktuelle Verzeichnis" : here.c_str(),
               kCreateCommand);
  return 1;
}

int RefuseUnreadableSettings(std::string_view program) {
  if (!GetSettings().fileUnreadable) return 0;
  std::fprintf(stderr,
               "%.*s: SAPIENTRON.INI ist nicht lesbar; ohne die Schlüssel und das Passwort darin startet das Programm "
               "nicht. Bitte die Zugriffsrechte der Datei prüfen.\n",
               static_cast<int>(program.size()), program.data());
  return 1;
}

}  // namespace services
