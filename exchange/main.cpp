// austausch: exports and imports the question bank, exports the results.
#include <iostream>

#include "exchange/austausch.h"
#include "startup/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto end = startup::Start(args, {exchange::kUsage, true, true})) return *end;
  return exchange::RunAustausch(args, std::cout);
}
