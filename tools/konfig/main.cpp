#include "console/runtime.h"
#include "tools/konfig/konfig.h"

int main() { return console::RunProgram(konfig::RunKonfig); }
