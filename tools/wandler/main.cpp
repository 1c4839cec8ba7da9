#include "console/runtime.h"
#include "tools/wandler/wandler.h"

int main() { return console::RunProgram(wandler::RunWandler); }
