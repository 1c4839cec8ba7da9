#include "services/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "services/cp437.h"
#include "services/files.h"
#include "services/settings.h"

extern char** environ;

namespace services {

namespace {

// The status lines of a parallel port as the kernel reports them: selected,
// paper out, and the error line, which is active low (set = no error).
constexpr int kSelected = LP_PSELECD;
constexpr int kPaperOut = LP_POUTPA;
constexpr int kNoError = LP_PERRORP;

bool IsCharacterDevice(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
}

// A parallel-port device must report itself selected, with paper and
// without error; other devices (a serial line, /dev/null) and files have
// no status and take what they are given.
bool DeviceStatusReady(int fd) {
  if (!IsCharacterDevice(fd)) return true;
  int status = 0;
  if (::ioctl(fd, LPGETSTATUS, &status) != 0) return true;
  return (status & kSelected) && !(status & kPaperOut) && (status & kNoError);
}

// The program of a command, searched on PATH when it has no slash.
std::optional<std::string> FindProgram(const std::string& name) {
  if (name.empty()) return std::nullopt;
  auto executable = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) {
    if (executable(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    auto colon = dirs.find(':', pos);
    std::string dir = dirs.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (executable(candidate)) return candidate;
    if (colon == std::string::npos) break;
    pos = colon + 1;
  }
  return std::nullopt;
}

using Clock = std::chrono::steady_clock;

// The time a printer command is given for one step (taking a piece of the
// printout, or ending once it has all of it).
Clock::time_point CommandDeadline() {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(GetSettings().printerTimeout));
}

// Milliseconds left until the deadline, for poll (0 once it has passed).
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60 * 60 * 1000));
}

// Writes to a pipe whose reader may have gone or may never read: SIGPIPE
// is held back for the call and a pending one is taken away again, so the
// program only sees the failed write; the pipe does not block, and a
// reader that takes nothing until the deadline ends the write.
long WriteSome(int fd, const char* data, std::size_t size, Clock::time_point deadline) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  long written = 0;
  while (static_cast<std::size_t>(written) < size) {
    ssize_t n = ::write(fd, data + written, size - static_cast<std::size_t>(written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = ::poll(&p, 1, MillisecondsLeft(deadline));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;  // the deadline passed
      continue;
    }
    if (n <= 0) break;
    written += n;
  }
  if (static_cast<std::size_t>(written) < size) {
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE)) {
      timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return written;
}

// Waits until the command has ended or the deadline has passed; true when
// it ended.  The command is not reaped yet, so that its process group
// stays its own until the caller reaps it.
bool AwaitExit(pid_t pid, Clock::time_point deadline) {
  // A process descriptor becomes readable when the process ends.
  const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    siginfo_t info{};
    const int r = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    if ((r == 0 && info.si_pid == pid) || (r < 0 && errno != EINTR)) {
      ended = true;
      break;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    if (pidFd >= 0) {
      pollfd p{pidFd, POLLIN, 0};
      (void)::poll(&p, 1, left);
    } else {
      ::usleep(static_cast<useconds_t>(std::min(left, 20)) * 1000);
    }
  }
  if (pidFd >= 0) ::close(pidFd);
  return ended;
}

int Reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Ends a command that is past its time: its whole process group (a
// spooler's own children too) is asked to end, killed after a second, and
// the command is reaped.
void EndCommand(pid_t pid) {
  ::kill(-pid, SIGTERM);
  (void)AwaitExit(pid, Clock::now() + std::chrono::seconds(1));
  ::kill(-pid, SIGKILL);
  (void)Reap(pid);
}

PrinterTarget TargetOfPort(int port) {
  if (port != 1) return {};
  return ParsePrinterTarget(GetSettings().printer);
}

// How many characters of a CP437 text came through when `bytes` bytes of
// its UTF-8 form were written.
int CharactersOfUtf8Prefix(std::string_view cp437, long bytes) {
  int count = 0;
  long used = 0;
  for (char c : cp437) {
    used += static_cast<long>(Cp437ToUtf8(std::string_view(&c, 1)).size());
    if (used > bytes) break;
    ++count;
  }
  return count;
}

}  // namespace

PrinterTarget ParsePrinterTarget(std::string_view setting) {
  PrinterTarget target;
  std::size_t b = setting.find_first_not_of(" \t");
  if (b == std::string_view::npos) return target;
  std::size_t e = setting.find_last_not_of(" \t");
  setting = setting.substr(b, e - b + 1);
  if (setting[0] != '|') {
    target.kind = PrinterTarget::kPath;
    target.path = std::string(setting);
    return target;
  }
  // A command line written by the administrator, split without a shell.
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 1; i < setting.size(); ++i) {
    char c = setting[i];
    if (quote) {
      if (c == quote) quote = 0;
      else word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (c == ' ' || c == '\t') {
      if (inWord) target.argv.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) target.argv.push_back(word);
  if (!target.argv.empty()) target.kind = PrinterTarget::kCommand;
  return target;
}

bool PrinterReady(int port) {
  PrinterTarget target = TargetOfPort(port);
  switch (target.kind) {
    case PrinterTarget::kNone:
      return false;
    case PrinterTarget::kCommand:
      return FindProgram(target.argv[0]).has_value();
    case PrinterTarget::kPath: {
      int fd = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) {
        bool ready = DeviceStatusReady(fd);
        ::close(fd);
        return ready;
      }
      if (errno != ENOENT) return false;
      // A file not yet there is ready when it can be made in its directory.
      auto slash = target.path.rfind('/');
      std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
      struct stat st {};
      return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(dir.c_str(), W_OK | X_OK) == 0;
    }
  }
  return false;
}

PrinterStream::PrinterStream(int port, bool asIs) {
  PrinterTarget target = TargetOfPort(port);
  utf8_ = !asIs && PrintsUtf8(target);
  if (target.kind == PrinterTarget::kPath) {
    // A printout file in the program directory is a data file there: no
    // link is followed.  Devices and files elsewhere are the setting's.
    fd_ = target.path.find('/') == std::string::npos
              ? OpenDataFile(target.path, O_WRONLY | O_APPEND | O_CREAT)
              : ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ >= 0 && !IsCharacterDevice(fd_)) {
      // Printouts of several trainers into one file stay whole.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    return;
  }
  if (target.kind != PrinterTarget::kCommand) return;
  auto program = FindProgram(target.argv[0]);
  if (!program) return;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
  // The spooler's chatter ("request id is ...") must not reach the screen.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGHUP);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // A group of its own, so that a command past its time can be ended with
  // everything it started.  RESETIDS: a setgid trainer's printer command
  // runs without the group.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_RESETIDS);
  std::vector<char*> argv;
  for (auto& a : target.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipeFds[0]);
  if (rc != 0) {
    ::close(pipeFds[1]);
    return;
  }
  fd_ = pipeFds[1];
  pid_ = pid;
  (void)::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

PrinterStream::~PrinterStream() { Close(); }

int PrinterStream::Write(std::string_view text) {
  if (fd_ < 0) return 0;
  if (text.empty()) return -1;
  const std::string converted = utf8_ ? Cp437ToUtf8(text) : std::string();
  const std::string_view bytes = utf8_ ? std::string_view(converted) : text;
  // Files and devices block as long as the system lets them; a command has
  // its time limit.
  long n = pid_ >= 0 ? WriteSome(fd_, bytes.data(), bytes.size(), CommandDeadline())
                     : WriteSome(fd_, bytes.data(), bytes.size(), Clock::time_point::max());
  if (n == static_cast<long>(bytes.size())) return -1;
  failed_ = true;
  if (pid_ >= 0) {
    // A command that did not take its printout (in time, or at all) has
    // nothing more to do with it.
    ::close(fd_);
    fd_ = -1;
    EndCommand(pid_);
    pid_ = -1;
  }
  return utf8_ ? CharactersOfUtf8Prefix(text, n) : static_cast<int>(n);
}

bool PrinterStream::Close() {
  if (fd_ < 0) return !failed_;
  if (pid_ < 0) {
    bool ok = ::fsync(fd_) == 0 || errno == EINVAL || errno == EROFS;
    if (!ok) failed_ = true;
  }
  ::close(fd_);
  fd_ = -1;
  if (pid_ >= 0) {
    if (!AwaitExit(pid_, CommandDeadline())) {
      EndCommand(pid_);
      failed_ = true;
    } else {
      const int status = Reap(pid_);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed_ = true;
    }
    pid_ = -1;
  }
  return !failed_;
}

bool PrintsUtf8(const PrinterTarget& target) {
  return GetSettings().printerUtf8.value_or(target.kind == PrinterTarget::kCommand);
}

std::string PrinterNotReadyText(int port) {
  if (TargetOfPort(port).kind == PrinterTarget::kNone) return std::string(kNoPrinterText);
  return std::string(kPrinterOffText);
}

bool SendPrintout(int port, std::string_view printerKind, std::string text) {
  if (IsLaserPrinter(printerKind)) text += kLaserReset;
  return text.empty() || SendRaw(port, text) == -1;
}

int SendRaw(int port, std::string_view text) {
  PrinterStream stream(port);
  if (!stream.IsOpen()) return 0;
  int taken = stream.Write(text);
  bool ok = stream.Close();
  if (taken == -1 && !ok) return 0;  // the command took the text but did not print it
  return taken;
}

bool PrinterIsCommand(int port) { return TargetOfPort(port).kind == PrinterTarget::kCommand; }

bool SendDocument(int port, std::string_view bytes) {
  if (!PrinterIsCommand(port)) return false;
  PrinterStream stream(port, true);
  if (!stream.IsOpen()) return false;
  const int taken = stream.Write(bytes);
  return stream.Close() && taken == -1;
}

bool CheckPrinter(int port) { return PrinterReady(port); }

std::optional<std::string> ReadPrinterKind() {
  auto content = ReadWholeFile("PRINTER.DAX");
  if (!content) return std::nullopt;
  std::string_view text = *content;
  std::size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return std::string();
  std::string item;
  if (text[pos] == '"') {
    auto close = text.find_first_of("\"\r\n", pos + 1);
    item = std::string(text.substr(pos + 1, close == std::string_view::npos ? std::string_view::npos : close - pos - 1));
    return item;
  }
  auto end = text.find_first_of(",\r\n\x1a", pos);
  item = std::string(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  while (!item.empty() && item.back() == ' ') item.pop_back();
  return item;
}

bool IsLaserPrinter(std::string_view printerKind) { return printerKind == "L" || printerKind == "l"; }

}  // namespace services
