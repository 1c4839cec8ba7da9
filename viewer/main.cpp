// savga NAME: shows NAME.PCX until a key is pressed.
#include <string>
#include <vector>

#include "console/runtime.h"
#include "services/cp437.h"
#include "startup/startup.h"
#include "viewer/savga.h"

int main(int argc, char** argv) {
  const std::vector<std::string> utf8(argv + 1, argv + argc);
  const services::Usage usage{{"NAME"}, "Zeigt das Bild NAME.PCX des aktuellen Verzeichnisses, bis eine Taste "
                                        "gedrückt wird."};
  if (auto end = startup::Start(utf8, {usage, false})) return *end;
  // Command lines are UTF-8 on this system; the program works in CP437.
  std::vector<std::string> args;
  for (const std::string& a : utf8) args.push_back(services::Utf8ToCp437(a));
  return console::RunProgram([&] { return viewer::RunViewer(args); });
}
