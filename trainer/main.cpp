#include "console/runtime.h"
#include "trainer/shell/startup.h"

int main() { return console::RunProgram(trainer::RunTrainer); }
