// klausur: the exam composer of SAPIENTRON.
#include "composer/composer.h"
#include "bank/bankswap.h"
#include "console/runtime.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(composer::RunComposer);
}
