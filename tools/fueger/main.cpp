#include "bank/bankswap.h"
#include "console/runtime.h"
#include "tools/fueger/fueger.h"

int main() {
  bank::CompleteBankSwap();
  return console::RunProgram(fueger::RunFueger);
}
