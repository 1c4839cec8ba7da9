// wandler: rebuilds the question bank from the exchange files.
#include "console/runtime.h"
#include "startup/startup.h"
#include "tools/wandler/wandler.h"

// Hands the arguments and usage text to the shared startup, then runs the import inside the
// console runtime, whose result becomes the exit code.
int main(int argc, char** argv) {
  const services::Usage usage{{""},
                              "Prüft die Austauschdateien THEMA1.ASC bis THEMA16.ASC und baut daraus die "
                              "Fragenbank neu auf\n(die alte bleibt als FRAGEN.ALT und HELP.ALT). Arbeitet "
                              "auf der Installation im aktuellen Verzeichnis."};
  // A value from Start is the exit code and ends the program before RunWandler draws or touches
  // files; argv + 1 skips the program name.
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage})) return *end;
  return console::RunProgram(wandler::RunWandler);
}
