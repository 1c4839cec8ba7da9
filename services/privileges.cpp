/*
 * Detects a raised effective group and gives it up.
 */
#include "services/privileges.h"

#include <unistd.h>

namespace services {

bool RunsWithRaisedGroup() { return ::getegid() != ::getgid(); }

void DropRaisedGroup() {
  gid_t real = ::getgid();
  if (::getegid() == real) return;
  // _exit runs no exit handlers and flushes no stdio buffers inherited from the parent.
  if (::setresgid(real, real, real) != 0 || ::getegid() != real) ::_exit(127);
}

}  // namespace services
