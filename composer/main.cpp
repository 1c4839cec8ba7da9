// klausur: the exam composer of SAPIENTRON.
#include <iostream>

#include "composer/composer.h"
#include "console/runtime.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  const services::Usage usage{{"", "--pdf DATEI [--loesungen DATEI] [--varianten N]"},
                              "Der Klausurersteller von SAPIENTRON: Fragen für die vorbereitete Prüfung "
                              "KLAUSUR.NUR auswählen,\ndurchsehen, drucken, als KLAUSUR.TXT schreiben oder als "
                              "PDF-Klausurbogen mit Lösungsblatt\nsetzen (F6, oder --pdf). "
                              "Arbeitet auf der Installation im aktuellen Verzeichnis."};
  // Start gets the arguments without the program name; a value from it is the exit status, and
  // neither mode below runs.
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage})) return *end;
  if (argc > 1) return composer::RunKlausurCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout);
  // Reached only without arguments. RunComposer loops with no normal return and leaves by
  // exceptions such as ProgramExit, which main itself does not catch.
  return console::RunProgram(composer::RunComposer);
}
