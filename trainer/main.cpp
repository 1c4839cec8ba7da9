#include "bank/bankswap.h"
#include "console/runtime.h"
#include "trainer/shell/startup.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(trainer::RunTrainer);
}
