#include "services/installation.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "services/files.h"

namespace services {

bool IsInstallation() {
  for (const char* mark : {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX", "ANZFRAGN.DAX", "SATZ.DAX", "FIKAT.CHR",
                           "MASTER.DAX", "USERSN.DAX", "SAPIENTRON.INI"})
    if (FindFile(mark)) return true;
  return false;
}

int RefuseOutsideInstallation(std::string_view program) {
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  std::fprintf(stderr, "%.*s: %s ist keine SAPIENTRON-Installation (keine FRAGEN.DAX); eine neue anlegen mit: %s\n",
               static_cast<int>(program.size()), program.data(), ec ? "Das aktuelle Verzeichnis" : here.c_str(),
               kCreateCommand);
  return 1;
}

}  // namespace services
