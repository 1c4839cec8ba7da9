#include "console/runtime.h"
#include "tools/fueger/fueger.h"

int main() { return console::RunProgram(fueger::RunFueger); }
