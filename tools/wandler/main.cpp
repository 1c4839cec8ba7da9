#include "bank/bankswap.h"
#include "console/runtime.h"
#include "tools/wandler/wandler.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(wandler::RunWandler);
}
