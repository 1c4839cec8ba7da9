// konfig on the command line: a text file of the installation converted
// for an outside editor and back, with the suite's own table of code page
// 437 (the glyphs of bytes 1..31 included, which other converters lack).
//
//   konfig --nach-utf8  QUELLE ZIEL   CP437 with CR LF -> UTF-8 with LF
//   konfig --nach-cp437 QUELLE ZIEL   and back
//
// QUELLE is only read.  ZIEL is written whole or not at all: through the
// file services' replace (temporary file, sync, rename), and only when
// every line of QUELLE could be converted; a refusal names the line and
// the character, and ZIEL stays as it was.
#pragma once
#include <string>
#include <vector>

#include "services/commandline.h"

namespace konfig {

// How konfig is called: without arguments its menu, with them a conversion.
extern const services::Usage kUsage;

// Runs the conversion of the arguments (without the program name); the
// outcome goes to standard output, faults to standard error, both UTF-8.
// Returns the exit status: 0 converted, 1 refused, 2 wrong arguments.
int RunConversion(const std::vector<std::string>& args);

}  // namespace konfig
