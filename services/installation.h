// The installation: the directory whose data the programs work on, which
// is always the current directory (the programs themselves may live
// elsewhere).
#pragma once
#include <string_view>

namespace services {

// The command that creates a new installation, as the messages name it.
inline constexpr const char* kCreateCommand = "sapientron-neu VERZEICHNIS [--demo] [--gruppe GRUPPE]";

// True when the current directory holds an installation: one of the files
// that only an installation has (the bank, its configuration, the letterhead,
// the results log, the user file or the settings file).
bool IsInstallation();

// For a program started outside any installation: says so in one line on
// the terminal, naming the directory and the command that creates one, and
// gives the exit status for that end.
int RefuseOutsideInstallation(std::string_view program);

// For a program started in an installation whose SAPIENTRON.INI it cannot
// read: says so in one line and gives the exit status for that end (the
// keys and the password in it are unknown, and the built-in ones would
// read the results log wrongly and scramble it wrongly when it is
// written); 0 when the settings were read or there is no such file.
int RefuseUnreadableSettings(std::string_view program);

}  // namespace services
