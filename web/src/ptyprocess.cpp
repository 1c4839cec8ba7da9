/*
 * Runs a program on a pseudo-terminal of its own, sends it signals and puts its wait status into
 * words. forkpty makes the child the leader of a new session and process group, so the one pid
 * serves both SignalProgram and SignalProcessGroup.
 */
#include "ptyprocess.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "services/cp437.h"
#include "services/errors.h"

extern char** environ;

namespace web {

namespace {

// The environment as it is, with the terminal's own variables set anew.
std::vector<std::string> ChildEnvironment() {
  static const char* const kTerminal[] = {"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=C.UTF-8"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const char* t : kTerminal) {
      // The length includes the "=": "TERM=" is compared over 5 characters, so a variable such as
      // TERMINFO is kept.
      std::size_t name = std::strchr(t, '=') - t + 1;
      if (std::strncmp(*e, t, name) == 0) replaced = true;
    }
    if (!replaced) env.emplace_back(*e);
  }
  for (const char* t : kTerminal) env.emplace_back(t);
  return env;
}

// The pointers lead into strings, which must outlive them unchanged. execve needs the null pointer
// at the end.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

PtyProcess StartInPty(const std::vector<std::string>& argv) {
  PtyProcess p;
  if (argv.empty()) return p;
  // Everything the child needs is made before the fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment();
  std::vector<char*> argp = Pointers(args), envp = Pointers(env);
  // The size is set with the fork, so the program finds 25 rows of 80 columns from its first
  // output on.
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return p;
  if (pid == 0) {
    // The server's sockets and the other sessions' terminals stay with it.
    ::close_range(3, ~0U, 0);
    // A blocked or ignored signal stays so across execve, and the server ignores SIGPIPE; the
    // program gets the defaults back.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGPIPE, SIG_DFL);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  // A program that could not be executed still yields a pid here and shows up later as exit status
  // 127.
  p.pid = pid;
  p.master = master;
  return p;
}

void SignalProgram(pid_t pid, int sig) {
  // kill with 0 would reach the server's own process group, and with -1 every process it may
  // signal.
  if (pid > 0) ::kill(pid, sig);
}

void SignalProcessGroup(pid_t pid, int sig) {
  if (pid > 0) ::kill(-pid, sig);
}

// Takes the raw status from waitpid, not an exit code: 768 reads as "Status 3".
std::string DescribeExit(int status) {
  if (WIFEXITED(status)) return "Status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "Signal " + std::to_string(WTERMSIG(status)) + ", " +
           services::Cp437ToUtf8(services::SignalText(WTERMSIG(status)));
  }
  return "Status ?";
}

}  // namespace web
