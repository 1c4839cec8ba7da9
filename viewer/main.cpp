// savga NAME: shows NAME.PCX until a key is pressed.
#include <string>
#include <vector>

#include "console/runtime.h"
#include "viewer/savga.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return console::RunProgram([&] { return viewer::RunViewer(args); });
}
