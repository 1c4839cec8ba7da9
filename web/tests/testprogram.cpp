// A stand-in for a program of the suite behind the web server, to see from
// inside what a session's program gets.  SAPIENTRON_WEB_TEST chooses:
//   umgebung  prints its terminal size, TERM, COLORTERM, LANG and directory,
//             then ends with status 7 at the first key;
//   tasten    prints each key as the console decodes it, by its key code:
//             "Taste -59" for an extended key (minus the scan code), "Taste
//             97" for a character (its code page 437 code), "Alt" in front
//             when Alt was held;
//   stur      ignores the hang-up, as does a child it starts, and prints
//             both process ids; both wait forever;
//   echo      writes back what it reads, as it reads it: a program whose
//             output held up stops reading its keys;
//   bild      asks the terminal for its device attributes and prints the
//             answer ("Antwort ?62;4c"), then draws a red sixel picture of
//             40 x 24 pixels at row 3, column 1, and waits forever.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/keydecode.h"

namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "-";
}

void RawInput() {
  struct termios t;
  if (::tcgetattr(STDIN_FILENO, &t) != 0) return;
  ::cfmakeraw(&t);
  t.c_oflag |= OPOST | ONLCR;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

bool Read(std::string& pending, int timeoutMs) {
  struct pollfd p = {STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buf[256];
  ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) std::exit(0);
  pending.append(buf, static_cast<std::size_t>(n));
  return true;
}

int Environment() {
  struct winsize ws = {};
  ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws);
  std::printf("Terminal %dx%d TERM=%s COLORTERM=%s LANG=%s\nVerzeichnis %s\n", ws.ws_col, ws.ws_row, Env("TERM"),
              Env("COLORTERM"), Env("LANG"), std::filesystem::current_path().c_str());
  std::fflush(stdout);
  RawInput();
  std::string pending;
  Read(pending, -1);
  return 7;
}

int Keys() {
  RawInput();
  std::printf("bereit\n");
  std::fflush(stdout);
  std::string pending;
  for (;;) {
    Read(pending, -1);
    // The rest of an escape sequence comes at once, as in the terminal backend.
    while (Read(pending, 25)) {
    }
    console::DecodedInput d = console::DecodeTerminalInput(pending, true);
    pending.erase(0, d.consumed);
    for (const auto& k : d.keys) {
      const bool extended = k.keyString.size() == 2 && k.keyString[0] == '\0';
      const int code = static_cast<unsigned char>(k.keyString[extended ? 1 : 0]);
      std::printf("Taste %s%d\n", k.alt ? "Alt " : "", extended ? -code : code);
    }
    std::fflush(stdout);
  }
}

int Echo() {
  RawInput();
  ::signal(SIGHUP, SIG_DFL);
  char buf[256];
  for (ssize_t n; (n = ::read(STDIN_FILENO, buf, sizeof buf)) > 0;)
    if (::write(STDOUT_FILENO, buf, static_cast<std::size_t>(n)) != n) return 1;
  return 0;
}

int Stubborn() {
  ::signal(SIGHUP, SIG_IGN);
  pid_t child = ::fork();
  if (child == 0) {
    for (;;) ::pause();
  }
  std::printf("Prozesse %d %d\n", static_cast<int>(::getpid()), static_cast<int>(child));
  std::fflush(stdout);
  for (;;) ::pause();
}

int Picture() {
  RawInput();
  std::printf("\033[c");
  std::fflush(stdout);
  std::string answer;
  while (answer.find('c') == std::string::npos && Read(answer, 5000)) {
  }
  // ESC [ ? ... c, shown without its ESC [.
  std::printf("Antwort %s\n", answer.size() > 2 ? answer.c_str() + 2 : "-");
  // Colour register 1 is red (percent RGB); a band is 6 pixel rows, "!40~"
  // 40 columns with all six set, "-" the next band.
  std::printf("\033[3;1H\033Pq#1;2;100;0;0#1!40~-#1!40~-#1!40~-#1!40~\033\\");
  std::printf("\033[10;1Hgezeichnet\n");
  std::fflush(stdout);
  for (;;) ::pause();
}

}  // namespace

int main() {
  const std::string mode = Env("SAPIENTRON_WEB_TEST");
  if (mode == "umgebung") return Environment();
  if (mode == "tasten") return Keys();
  if (mode == "stur") return Stubborn();
  if (mode == "echo") return Echo();
  if (mode == "bild") return Picture();
  std::fprintf(stderr, "SAPIENTRON_WEB_TEST: umgebung, tasten, echo, stur oder bild\n");
  return 2;
}
