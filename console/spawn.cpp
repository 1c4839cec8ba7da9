#include "console/spawn.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "services/privileges.h"

namespace console {

namespace {
volatile sig_atomic_t g_child = 0;
}  // namespace

int SpawnAndWait(const std::vector<std::string>& argv, const std::function<void()>& prepareChild) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // First: a change of the ids clears the parent-death signal.
    services::DropRaisedRights();
    // A parent killed outright (SIGKILL) runs no handler: the kernel ends
    // the child then.  A parent gone before this line is seen here.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    if (prepareChild) prepareChild();
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  g_child = pid;
  int status = 0;
  int rc;
  while ((rc = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  g_child = 0;
  if (rc < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t RunningChild() { return g_child; }

void EndRunningChild(int graceMs) {
  const pid_t child = g_child;
  if (child <= 0) return;
  // Already collected by SpawnAndWait when the signal came: nothing to end
  // (and the number may already be another process's).
  if (const pid_t done = ::waitpid(child, nullptr, WNOHANG); done == child || (done < 0 && errno == ECHILD)) {
    g_child = 0;
    return;
  }
  ::kill(child, SIGTERM);
  struct timespec step = {0, 10 * 1000 * 1000};
  for (int waited = 0; waited < graceMs; waited += 10) {
    const pid_t done = ::waitpid(child, nullptr, WNOHANG);
    if (done == child || (done < 0 && errno == ECHILD)) {
      g_child = 0;
      return;
    }
    ::nanosleep(&step, nullptr);
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  g_child = 0;
}

}  // namespace console
