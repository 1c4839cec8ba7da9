#include "bank/bankswap.h"
#include "console/runtime.h"
#include "tools/ascii/ascii.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(ascii::RunAscii);
}
