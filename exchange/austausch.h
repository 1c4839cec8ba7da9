// austausch: the bank and the results log in the formats of learning
// platforms and spreadsheets, from the command line in the program
// directory.
//   austausch gift DATEI [--toleranz=ZAHL] [--ueberschreiben]
//   austausch moodle DATEI [--toleranz=ZAHL] [--ueberschreiben]
//   austausch import DATEI [--reihenfolge=mischen|behalten]         (GIFT)
//   austausch moodle-import DATEI [--reihenfolge=mischen|behalten]  (Moodle XML)
//   austausch ergebnisse DATEI [--name=NAME] [--von=DATUM] [--bis=DATUM] [--ueberschreiben]
// Exit status 0 done, 1 refused or failed (the report says why), 2 a
// command line it does not understand.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "services/commandline.h"

namespace exchange {

// How the program is called (--help, and after a command line it does not
// understand).
extern const services::Usage kUsage;

int RunAustausch(const std::vector<std::string>& args, std::ostream& out);

}  // namespace exchange
