/*
 * Runs a program as the child of a pseudo-terminal and plays the terminal from the parent. Output
 * is collected only while a caller waits: the waiting methods loop over one polling read, which
 * appends to a shared buffer and notes the time. The exit status is stored when the child is
 * reaped, and later calls rely on it.
 */
#include "ptyterminal.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace viewertest {

PtyTerminal::PtyTerminal(const std::vector<std::string>& argv, const std::string& dir, int rows, int cols,
                         int pixelWidth, int pixelHeight, const std::map<std::string, std::string>& env) {
  struct winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_xpixel = static_cast<unsigned short>(pixelWidth);
  ws.ws_ypixel = static_cast<unsigned short>(pixelHeight);
  start_ = std::chrono::steady_clock::now();
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // The child leaves with _exit, so the parent's exit handlers and buffered output are not run
    // twice; 126 or 127 reaches the parent as the exit status.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("COLORTERM");
    ::unsetenv("TMUX");
    ::unsetenv("SAPIENTRON_KEYS");
    ::unsetenv("SAPIENTRON_PICTURE_PROTOCOL");
    // Applied last, so a caller can override TERM or bring back a variable just removed, such as
    // TMUX.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
}

PtyTerminal::~PtyTerminal() {
  // Running() reaps a child that has ended, so the kill cannot hit a reused pid.
  if (Running()) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
}

void PtyTerminal::ReadOnce(int timeoutMs) {
  struct pollfd p = {master_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return;
  char buf[65536];
  ssize_t n = ::read(master_, buf, sizeof buf);
  // On Linux this read fails once the program's side is closed, and poll no longer waits; the
  // sleep keeps the callers' loops from spinning.
  if (n <= 0) {
    // The program has gone: no more output.
    ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return;
  }
  output_.append(buf, static_cast<std::size_t>(n));
  arrivals_.emplace_back(output_.size(), std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count());
}

bool PtyTerminal::WaitFor(const std::string& text, double seconds, std::size_t from) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The buffer is searched before the clock, so text already read succeeds even with seconds at 0.
  while (output_.find(text, from) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    ReadOnce(20);
  }
  return true;
}

void PtyTerminal::ReadFor(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) ReadOnce(20);
}

void PtyTerminal::Send(const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(master_, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

void PtyTerminal::Resize(int rows, int cols, int pixelWidth, int pixelHeight) {
  struct winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ws.ws_xpixel = static_cast<unsigned short>(pixelWidth);
  ws.ws_ypixel = static_cast<unsigned short>(pixelHeight);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

bool PtyTerminal::Running() {
  // A status other than -1 means already reaped; waiting for that pid again would fail.
  if (status_ != -1 || pid_ <= 0) return false;
  int st = 0;
  if (::waitpid(pid_, &st, WNOHANG) != pid_) return true;
  // Death by a signal counts as in a shell: SIGKILL (9) gives 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return false;
}

int PtyTerminal::WaitForExit(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Reading goes on here because a program blocked on a full terminal buffer would never end.
  while (Running()) {
    if (std::chrono::steady_clock::now() >= end) return -1;
    ReadOnce(20);
  }
  ReadFor(0.05);
  return status_;
}

double PtyTerminal::SecondsAt(std::size_t offset) const {
  // Sizes grow, so the first one above offset is the read that brought that byte: with sizes 10
  // and 15, offset 10 belongs to the second.
  for (const auto& [size, seconds] : arrivals_)
    if (size > offset) return seconds;
  return -1;
}

}  // namespace viewertest
