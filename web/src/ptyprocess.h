// A program behind its own pseudo-terminal of 80 x 25.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace web {

struct PtyProcess {
  pid_t pid = -1;  // also its process group: the child leads a new session
  int master = -1;  // non-blocking, close-on-exec
};

// Starts argv[0] with argv (no shell) in the current directory, with the
// server's environment plus TERM, COLORTERM and LANG of a UTF-8 true-colour
// terminal.  pid -1 when the pseudo-terminal could not be had; a program
// that cannot be run ends at once with status 127.
PtyProcess StartInPty(const std::vector<std::string>& argv);

// Sends sig to the program alone, as a terminal's hang-up reaches it: the
// program then ends what it started itself.
void SignalProgram(pid_t pid, int sig);
// Sends sig to the program and everything it started in its session.
void SignalProcessGroup(pid_t pid, int sig);

// "Status 0" or "Signal 1 (Hangup)": how a program ended, for the log.
std::string DescribeExit(int waitStatus);

}  // namespace web
