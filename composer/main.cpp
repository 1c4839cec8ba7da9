// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "console/runtime.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  const services::Usage usage{{""},
                              "Der Klausurersteller von SAPIENTRON: Fragen für die vorbereitete Prüfung "
                              "KLAUSUR.NUR auswählen,\ndurchsehen, drucken oder als KLAUSUR.TXT schreiben. "
                              "Arbeitet auf der Installation im aktuellen Verzeichnis."};
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage})) return *end;
  return console::RunProgram(composer::RunComposer);
}
