// A program on a pseudo-terminal whose other end is the test: it sees
// every byte the program writes, with the time it came, and answers the
// program's queries as a terminal would (or never).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace viewertest {

class PtyTerminal {
 public:
  // Starts argv in dir on a terminal of rows x cols cells and pixelWidth x
  // pixelHeight pixels (0: not told), TERM=xterm-256color, with env added.
  PtyTerminal(const std::vector<std::string>& argv, const std::string& dir, int rows, int cols, int pixelWidth,
              int pixelHeight, const std::map<std::string, std::string>& env);
  ~PtyTerminal();
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // Reads what comes until text is in the output (from offset from on) or
  // seconds have passed; true when it came.
  bool WaitFor(const std::string& text, double seconds = 10, std::size_t from = 0);
  // Reads what comes for seconds.
  void ReadFor(double seconds);
  // Sends bytes as the terminal's keyboard or answer.
  void Send(const std::string& bytes);
  // Gives the terminal a new size (the program gets SIGWINCH).
  void Resize(int rows, int cols, int pixelWidth, int pixelHeight);
  // Waits for the program's end and reads the rest; its exit status, or -1.
  int WaitForExit(double seconds = 10);
  bool Running();

  const std::string& Output() const { return output_; }
  // The time since the start at which the output reached offset.
  double SecondsAt(std::size_t offset) const;

 private:
  void ReadOnce(int timeoutMs);
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::pair<std::size_t, double>> arrivals_;  // output size after each read, and its time
};

}  // namespace viewertest
