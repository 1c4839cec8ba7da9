#include "bank/bankswap.h"
#include "console/runtime.h"
#include "tools/konfig/konfig.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(konfig::RunKonfig);
}
