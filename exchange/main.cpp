#include <iostream>

#include "bank/bankswap.h"
#include "exchange/austausch.h"
#include "services/recovery.h"

int main(int argc, char** argv) {
  bank::CompleteBankSwap();
  services::RecoverInterruptedWrites();
  return exchange::RunAustausch(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
