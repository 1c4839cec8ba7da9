// fueger: builds a new question bank from extract files.
#include "console/runtime.h"
#include "startup/startup.h"
#include "tools/fueger/fueger.h"

int main(int argc, char** argv) {
  const services::Usage usage{{""},
                              "Baut aus Extraktdateien (NAME.EXT und NAME.HLP) eine neue Fragenbank (die alte "
                              "bleibt als\nFRAGEN.ALT und HELP.ALT). Arbeitet auf der Installation im aktuellen "
                              "Verzeichnis."};
  // Start sees the arguments without the program name. When it returns a value, that is the exit
  // status and no link screen appears; otherwise RunFueger runs inside RunProgram.
  if (auto end = startup::Start({argv + 1, argv + argc}, {usage})) return *end;
  return console::RunProgram(fueger::RunFueger);
}
