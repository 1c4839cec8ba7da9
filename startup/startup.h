// The start-up steps every program of the suite takes before its own work,
// in one place: the answers to --help and --version (before anything else
// is looked at), raised rights given up outside a trusted installation
// (see services/privileges), the refusal outside an installation and of
// settings it cannot read, and the completion of work a crash interrupted
// (the bank swap of a maintenance tool, the replacement of a data file).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "services/commandline.h"

namespace startup {

// What a program needs before it starts.
struct Needs {
  services::Usage usage;
  // Works on the installation in the current directory, so refuses to
  // start elsewhere.
  bool installation = true;
  // Reads the keys or the password of SAPIENTRON.INI, so refuses to start
  // when the file is there but unreadable.
  bool settings = false;
  // Reads or writes the installation's data, so first completes what a
  // crash left half done there.
  bool completeInterrupted = true;
};

// Takes the steps for a program with the arguments args (without the
// program's name).  Returns the exit status when the program is to end
// here (after --help, --version or a refusal, each said in a line), else
// nothing: the program goes on.
std::optional<int> Start(const std::vector<std::string>& args, const Needs& needs);

}  // namespace startup
