// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "console/runtime.h"

int main() { return console::RunProgram(composer::RunComposer); }
