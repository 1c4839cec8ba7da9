#include "console/spawn.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "services/privileges.h"

namespace console {

int SpawnAndWait(const std::vector<std::string>& argv, const std::function<void()>& prepareChild) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    services::DropRaisedGroup();
    if (prepareChild) prepareChild();
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace console
