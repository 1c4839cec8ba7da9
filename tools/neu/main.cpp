#include <string>
#include <vector>

#include "startup/startup.h"
#include "tools/neu/neu.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // It makes an installation; none is there yet.
  if (auto end = startup::Start(args, {neu::kUsage, false, false, false})) return *end;
  return neu::RunNeu(args);
}
