// The least a reader of the results log must do, as a whole program: read
// MASTER.DAX of the current directory and unscramble every byte with the
// installation's key, a chunk at a time, as the services read it.  The
// baseline of the benchmarks that run a whole program over the log.
// Status 1 when the log cannot be read.
#include <cstddef>

#include "services/filecrpt.h"
#include "services/settings.h"

int main() {
  std::size_t bytes = 0;
  const bool read = services::ForEachScrambledChunk("MASTER.DAX", services::GetSettings().scrambleKey,
                                                    [&](std::string_view chunk) {
                                                      bytes += chunk.size();
                                                      return true;
                                                    });
  return read && bytes > 0 ? 0 : 1;
}
