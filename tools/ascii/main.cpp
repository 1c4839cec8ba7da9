#include "console/runtime.h"
#include "tools/ascii/ascii.h"

int main() { return console::RunProgram(ascii::RunAscii); }
