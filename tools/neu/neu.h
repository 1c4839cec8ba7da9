// sapientron-neu: creates a new installation, the directory a class or a
// subject works in, from the demo installation that comes with the suite.
//
//   sapientron-neu VERZEICHNIS [--demo] [--gruppe GRUPPE] [--neuer-schluessel]
//
// With --demo the installation gets the demo's whole bank; otherwise the
// frame of an installation (screens, configuration, letterheads, manual) and
// an empty bank with one topic file THEMA1.ASC holding an example record,
// which the teacher fills with konfig and imports with wandler.  Either way
// it gets a SAPIENTRON.INI with a new random overview password, printed
// once; the scrambling key stays the default so that the data of other
// installations stays readable, unless --neuer-schluessel gives it a random
// key and mixing constant of its own (the letterheads are scrambled anew).
//
// The directory must be new or empty.  Without --gruppe the installation is
// private to the creating account (directory 0700, files 0600); with
// --gruppe the directory belongs to the group and is setgid, others may only
// enter it (2771: learners outside the group reach the data through a setgid
// trainer), every data file is group read/write (0660) and SAPIENTRON.INI,
// which no program writes, group readable (0640).  Files are created
// exclusively, never through a link, and are never readable beyond those
// modes.
#pragma once
#include <string>
#include <vector>

#include "services/commandline.h"

namespace neu {

// How the program is called (--help).
extern const services::Usage kUsage;

// The program: args are the command-line arguments after the program name.
// Reports on stdout, faults on stderr; returns the exit status (0 created,
// 1 refused or failed, 2 bad command line).
int RunNeu(const std::vector<std::string>& args);

}  // namespace neu
