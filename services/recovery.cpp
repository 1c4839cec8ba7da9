/*
 * Passes the start-up cleanup on to the removal of stale temporary files.
 */
#include "services/recovery.h"

#include "services/tempfile.h"

namespace services {

void RecoverInterruptedWrites() { RemoveStaleTempFiles(); }

}  // namespace services
