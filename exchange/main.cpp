#include <iostream>

#include "exchange/austausch.h"
#include "services/recovery.h"

int main(int argc, char** argv) {
  services::RecoverInterruptedWrites();
  return exchange::RunAustausch(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
