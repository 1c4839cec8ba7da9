#include <iostream>

#include "exchange/austausch.h"

int main(int argc, char** argv) {
  return exchange::RunAustausch(std::vector<std::string>(argv + 1, argv + argc), std::cout);
}
