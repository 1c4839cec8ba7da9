// sapi_5a: the exam trainer of SAPIENTRON.
#include "console/runtime.h"
#include "startup/startup.h"
#include "trainer/shell/startup.h"

// Runs the start-up step, then the trainer under the console runtime unless start-up already ended
// the run.
int main(int argc, char** argv) {
  const services::Usage usage{{""},
                              "Der Prüfungstrainer von SAPIENTRON: anmelden, Prüfungen ablegen, lernen, "
                              "Ergebnisse ansehen.\nArbeitet auf der Installation im aktuellen Verzeichnis."};
  // An engaged result is the process exit code; argv + 1 leaves out the program name.
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage, true, true})) return *end;
  return console::RunProgram(trainer::RunTrainer);
}
