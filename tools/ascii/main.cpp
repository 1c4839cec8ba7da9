// ascii: writes the question bank as exchange files.
#include "console/runtime.h"
#include "startup/startup.h"
#include "tools/ascii/ascii.h"

int main(int argc, char** argv) {
  const services::Usage usage{{""},
                              "Schreibt jeden Themenbereich der Fragenbank als Textdatei THEMA1.ASC bis "
                              "THEMA16.ASC.\nArbeitet auf der Installation im aktuellen Verzeichnis."};
  // A value from Start is already the exit status, so main returns it before RunProgram is
  // reached; argv + 1 leaves out the program's own name.
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage})) return *end;
  return console::RunProgram(ascii::RunAscii);
}
