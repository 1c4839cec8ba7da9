/*
 * Runs a shell command in an xterm on a virtual X server that belongs to this object alone. The
 * constructor works in a fixed order: temporary folder, server, display number read from a pipe,
 * terminal, window id. An early return leaves window_ empty, which is how Started() reports
 * failure. Later X clients run through RunX and leave their output in files under work_. The
 * wrapped command writes its exit status there too, and WaitForExit polls for it.
 */
#include "xtermsession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "viewer_testing.h"

namespace viewertest {

namespace {

using testsupport::ReadPath;

// The child starts a new session, so its pid is also its process group id, which Stop relies on to
// signal the whole group. keepFd is the one inherited descriptor from 3 to 255 that stays open; -1
// keeps none. A failed fork returns -1, which Stop ignores.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, const std::string& dir, int keepFd) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setsid();
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("LANG", "C.UTF-8", 1);
  ::unsetenv("COLORTERM");
  ::unsetenv("TMUX");
  ::unsetenv("SAPIENTRON_KEYS");
  ::unsetenv("SAPIENTRON_PICTURE_PROTOCOL");
  int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  for (int fd = 3; fd < 256; ++fd)
    if (fd != keepFd) ::close(fd);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Asks the group to end, polls up to 100 times at 20 ms (about 2 seconds), then kills it. The
// waitpid calls also reap the child, so no zombie is left.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

bool XtermSession::Available() {
  for (const char* tool : {"Xvfb", "xterm", "xdotool", "import"})
    if (!FindProgram(tool)) return false;
  return true;
}

XtermSession::XtermSession(const std::string& dir, const std::string& command) {
  char tmpl[] = "/tmp/sapientron-xterm-XXXXXX";
  if (!::mkdtemp(tmpl)) return;
  work_ = tmpl;
  // Xvfb chooses a free display itself and names it on the pipe, so that
  // tests running side by side never share one.
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, "",
                  "", fds[1]);
  ::close(fds[1]);
  std::string number;
  struct pollfd p = {fds[0], POLLIN, 0};
  // Each byte may take up to 10 seconds. Since the parent has closed its write end, a server that
  // dies gives end of file here instead of a full wait. The bytes "9", "9", newline give display
  // 99.
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (number.empty()) return;
  display_ = std::atoi(number.c_str());
  // The semicolon records the status even when the command fails.
  const std::string wrapped = command + "; echo $? > " + work_ + "/status";
  // The fixed font of 10 x 20 pixels with the Unicode glyphs (block
  // elements, box drawing, arrows), as the programs draw them.
  xterm_ = Spawn({"xterm", "-ti", "vt340", "-u8", "-fn", "-misc-fixed-medium-r-normal--20-200-75-75-c-100-iso10646-1", "-geometry", "80x25+0+0", "-b", "0", "-bw", "0",
                  "-xrm", "XTerm*cursorBlink: false", "-e", "sh", "-c", wrapped},
                 Display(), dir, -1);
  if (RunX({"xdotool", "search", "--sync", "--class", "xterm"}, work_ + "/window") != 0) return;
  std::string id = ReadPath(work_ + "/window");
  // The search may print several ids, one per line; the first is used.
  id = id.substr(0, id.find('\n'));
  if (!id.empty()) window_ = id;
  // Keys go to the window with the input focus; there is no window manager.
  RunX({"xdotool", "windowfocus", "--sync", window_}, work_ + "/log");
}

XtermSession::~XtermSession() {
  // The terminal goes first, while its display still exists.
  Stop(xterm_);
  Stop(server_);
  if (!work_.empty()) std::filesystem::remove_all(work_);
}

// Returns the client's own exit status, 127 when the exec fails, or -1 when fork or wait fails or
// a signal ended the child.
int XtermSession::RunX(const std::vector<std::string>& command, const std::string& outFile) {
  // No X client may hang the test (xdotool --sync waits for ever when the
  // window never comes).
  std::vector<std::string> argv{"timeout", "20"};
  argv.insert(argv.end(), command.begin(), command.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("DISPLAY", Display().c_str(), 1);
    int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::optional<viewer::RgbImage> XtermSession::Screenshot() {
  if (window_.empty()) return std::nullopt;
  const std::string file = work_ + "/shot.ppm";
  if (RunX({"import", "-window", window_, "-depth", "8", "ppm:" + file}, work_ + "/log") != 0) return std::nullopt;
  return ParsePpm(ReadPath(file));
}

void XtermSession::Key(const std::string& name) { RunX({"xdotool", "key", name}, work_ + "/log"); }

int XtermSession::WaitForExit(double seconds) {
  // The default 10 seconds gives 200 polls of 50 ms. The shell creates the status file before echo
  // fills it, so empty text means keep waiting.
  for (int i = 0; i < seconds * 20; ++i) {
    std::string status = ReadPath(work_ + "/status");
    if (!status.empty()) return std::atoi(status.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

}  // namespace viewertest
