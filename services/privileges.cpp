/*
 * Compares the effective user and group ids with the real ones and, where they differ, keeps or
 * gives up the raised ones by the owner and write mode of the current directory.
 */
#include "services/privileges.h"

#include <sys/stat.h>
#include <unistd.h>

namespace services {

bool RunsWithRaisedRights() { return ::geteuid() != ::getuid() || ::getegid() != ::getgid(); }

void DropRaisedRights() {
  const gid_t realGroup = ::getgid();
  const uid_t realUser = ::getuid();
  // The group first: without the raised user it could not be changed.
  if (::getegid() != realGroup && (::setresgid(realGroup, realGroup, realGroup) != 0 || ::getegid() != realGroup))
    ::_exit(127);
  if (::geteuid() != realUser && (::setresuid(realUser, realUser, realUser) != 0 || ::geteuid() != realUser))
    ::_exit(127);
}

void KeepRaisedRightsOnlyInTrustedInstallation() {
  if (!RunsWithRaisedRights()) return;
  struct stat st;
  // When stat fails the flag is false, so the raised rights are given up then too.
  const bool trusted = ::stat(".", &st) == 0 && (st.st_uid == 0 || st.st_uid == ::geteuid()) &&
                       (st.st_mode & S_IWOTH) == 0;
  if (!trusted) DropRaisedRights();
}

}  // namespace services
