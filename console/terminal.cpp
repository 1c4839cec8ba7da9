#include "console/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <langinfo.h>
#include <string>

#include "console/keydecode.h"
#include "console/spawn.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/settings.h"

namespace console {

int AnsiColour(int vga, int colours) {
  static const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int base = kAnsi[vga & 7];
  return (vga >= 8 && colours >= 16) ? base + 8 : base;
}

int ColourCount(bool hasColours, int describedColours, bool rgbFlag, const char* colorterm) {
  if (!hasColours) return 0;
  if (rgbFlag || (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)))
    return kTrueColour;
  return describedColours >= 256 ? 256 : describedColours >= 16 ? 16 : 8;
}

namespace {

// What a signal handler needs to give the terminal back.
struct termios g_savedTermios;
bool g_haveSavedTermios = false;
std::string g_restoreSequence;  // leaves the alternate screen, shows the cursor
volatile sig_atomic_t g_resized = 0;
// A byte written here by the size signal ends a wait for a key at once
// (the self-pipe: a signal between the check of g_resized and the poll
// would otherwise go unseen until the next key).
int g_wakePipe[2] = {-1, -1};

void OnFatalSignal(int sig) {
  // While a child program runs, the terminal is the child's: it ends first
  // and gives the terminal back itself, so it is restored once, not twice.
  const bool childHadTerminal = RunningChild() > 0;
  EndRunningChild(2000);
  if (g_haveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
  if (!childHadTerminal && !g_restoreSequence.empty()) {
    ssize_t ignored = ::write(STDOUT_FILENO, g_restoreSequence.data(), g_restoreSequence.size());
    (void)ignored;
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void OnResize(int) {
  g_resized = 1;
  if (g_wakePipe[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = ::write(g_wakePipe[1], &byte, 1);
    (void)ignored;
    errno = saved;
  }
}

// The signals that end the program and must give the terminal back first:
// the user's and the system's (interrupt, termination, hang-up, quit) and a
// crash (abort, which an unhandled exception and a failed check raise,
// and the memory and arithmetic faults).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE};

class TerminalBackend : public Backend {
 public:
  TerminalBackend() {
    if (::tcgetattr(STDIN_FILENO, &g_savedTermios) == 0) g_haveSavedTermios = true;
    AskForFullSize();
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    ::initscr();
    ::cbreak();
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::keypad(stdscr, FALSE);  // keys are decoded by our own table
    ::leaveok(stdscr, FALSE);
    const char* rmcup = tigetstr("rmcup");
    g_restoreSequence = std::string("\033[0m\033[0 q\033[?25h") +
                        ((rmcup && rmcup != reinterpret_cast<char*>(-1)) ? rmcup : "") + "\n";
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnFatalSignal;
    for (int sig : kEndingSignals) ::sigaction(sig, &sa, nullptr);
    if (g_wakePipe[0] < 0 && ::pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) g_wakePipe[0] = g_wakePipe[1] = -1;
    sa.sa_handler = OnResize;
    ::sigaction(SIGWINCH, &sa, nullptr);
    // The end of the parent is seen by the wait for a key itself; without
    // this handle (an old kernel) the next key or size change sees it.
    parentFd_ = static_cast<int>(::syscall(SYS_pidfd_open, parentAtStart_, 0));

    if (LINES < kRows || COLS < kColumns) {
      int lines = LINES, cols = COLS;
      Close();
      std::fprintf(stderr,
                   "SAPIENTRON braucht ein Terminal mit mindestens 80 x 25 Zeichen (hier %d x %d).\n%s\n",
                   cols, lines,
                   services::Cp437ToUtf8("Bitte das Fenster auf 25 Zeilen vergrößern, zum Beispiel mit der Maus\n"
                                         "oder mit \"xterm -geometry 80x25\", und das Programm neu starten."_cp)
                       .c_str());
      throw ProgramExit{kExitRefused};
    }
    colour_ = ::has_colors();
    if (colour_) {
      ::start_color();
      colours_ = COLORS;
      const bool rgb = tigetflag("RGB") > 0 || tigetflag("Tc") > 0;
      shownColours_ = ColourCount(true, COLORS, rgb, std::getenv("COLORTERM"));
      wide_ = COLOR_PAIRS > 128;
      const char* dim = tigetstr("dim");
      dim_ = dim && dim != reinterpret_cast<char*>(-1);
      for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < 16; ++fg) {
          if (!wide_ && fg >= 8) continue;
          int pair = Pair(fg, bg);
          if (pair > 0 && pair < COLOR_PAIRS)
            ::init_pair(static_cast<short>(pair), static_cast<short>(AnsiColour(fg, colours_)),
                        static_cast<short>(AnsiColour(bg, colours_)));
        }
    }
    top_ = (LINES - kRows) / 2;
    left_ = (COLS - kColumns) / 2;
    shown_.fill(Cell{0, 0});  // forces the first full draw
  }

  ~TerminalBackend() override { Close(); }

  void Present(const ScreenImage& screen, int cursorRow, int cursorCol, bool cursorVisible, int shapeStart,
               int) override {
    if (closed_) return;
    if (g_resized) {
      g_resized = 0;
      FollowNewSize();
    }
    if (LINES < kRows || COLS < kColumns) {
      ShowTooSmall();
      return;
    }
    for (int i = 0; i < kCells; ++i) {
      const Cell& c = screen[static_cast<std::size_t>(i)];
      if (c == shown_[static_cast<std::size_t>(i)]) continue;
      shown_[static_cast<std::size_t>(i)] = c;
      DrawCell(top_ + i / kColumns, left_ + i % kColumns, c);
    }
    bool block = shapeStart <= 2;
    if (cursorVisible && cursorRow >= 1 && cursorRow <= kRows && cursorCol >= 1 && cursorCol <= kColumns) {
      ::move(top_ + cursorRow - 1, left_ + cursorCol - 1);
      ::curs_set(block ? 2 : 1);
    } else {
      ::curs_set(0);
    }
    ::refresh();
    // Two clearly different cursors: a block for insert, an underline else.
    if (cursorVisible && block != blockCursor_) {
      blockCursor_ = block;
      const char* seq = block ? "\033[2 q" : "\033[4 q";
      ssize_t ignored = ::write(STDOUT_FILENO, seq, std::strlen(seq));
      (void)ignored;
    }
  }

  bool ReadKey(int timeoutMs, KeyEvent& event) override {
    if (queue_.empty()) Fill(timeoutMs);
    if (queue_.empty()) return false;
    event = queue_.front();
    queue_.pop_front();
    return true;
  }

  void DropTypeAhead() override {
    queue_.clear();
    pending_.clear();
    char buf[256];
    while (Readable(0))
      if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) break;
  }

  double Now() override {
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
  }

  void Pause(double seconds) override {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>((seconds - static_cast<double>(ts.tv_sec)) * 1e9);
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }

  void Tune(const std::string&) override {
    if (services::GetSettings().bell && !closed_) ::beep();
  }

  int DisplayType() override { return colour_ ? 7 : 1; }

  int RunChild(const std::vector<std::string>& argv) override {
    ::def_prog_mode();
    ::endwin();
    int code = SpawnAndWait(argv);
    ::reset_prog_mode();
    ::clearok(curscr, TRUE);
    ::refresh();
    shown_.fill(Cell{0, 0});
    blockCursor_ = false;
    queue_.clear();
    pending_.clear();
    return code == 127 ? -1 : code;
  }

  void Finish(const ScreenImage&) override { Close(); }
  bool Scripted() const override { return false; }

  bool TerminalSize(int& rows, int& cols) override {
    if (closed_) return false;
    struct winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
    } else {
      rows = LINES;
      cols = COLS;
    }
    return true;
  }

  void WriteToTerminal(std::string_view bytes) override {
    if (closed_) return;
    services::WriteAll(STDOUT_FILENO, bytes);
  }

  int Colours() override { return shownColours_; }

  bool TerminalPixelSize(int& width, int& height) override {
    struct winsize ws;
    if (closed_ || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_xpixel == 0 || ws.ws_ypixel == 0) return false;
    width = ws.ws_xpixel;
    height = ws.ws_ypixel;
    return true;
  }

  std::string QueryTerminal(std::string_view query, const std::function<bool(std::string_view)>& answered,
                            int timeoutMs) override {
    if (closed_) return {};
    services::WriteAll(STDOUT_FILENO, query);
    const std::size_t start = pending_.size();
    // The time limit on the monotonic clock: the wall clock may jump.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      const auto left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0 || !Readable(left)) break;
      ReadAvailable();
      if (answered(std::string_view(pending_).substr(start))) break;
    }
    std::string answer = pending_.substr(start);
    DecodedInput d = DecodeTerminalInput(pending_, false);
    for (auto& k : d.keys) queue_.push_back(k);
    pending_.erase(0, d.consumed);
    return answer;
  }

  void RepaintAll() override {
    if (closed_) return;
    ::clearok(curscr, TRUE);
    shown_.fill(Cell{0, 0});
  }

 private:
  int Pair(int fg, int bg) const { return wide_ ? 1 + bg * 16 + fg : bg * 8 + (fg & 7); }

  // Most terminal windows open with 24 rows.  Before the size is checked,
  // the terminal is asked to become 80 x 25 (the window operation most
  // emulators honour) and given a moment to do so.
  static void AskForFullSize() {
    if (!::isatty(STDOUT_FILENO)) return;
    auto small = [] {
      struct winsize ws;
      return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 &&
             (ws.ws_row < kRows || ws.ws_col < kColumns);
    };
    if (!small()) return;
    const std::string ask = "\033[8;" + std::to_string(kRows) + ";" + std::to_string(kColumns) + "t";
    services::WriteAll(STDOUT_FILENO, ask);
    struct timespec step = {0, 20 * 1000 * 1000};
    for (int i = 0; i < 25 && small(); ++i) ::nanosleep(&step, nullptr);
  }

  // The window changed its size: curses learns the new one, the screen is
  // drawn anew, centred in a window larger than 80 x 25.
  void FollowNewSize() {
    struct winsize ws;
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) ::resizeterm(ws.ws_row, ws.ws_col);
    top_ = LINES > kRows ? (LINES - kRows) / 2 : 0;
    left_ = COLS > kColumns ? (COLS - kColumns) / 2 : 0;
    ::clear();
    ::clearok(curscr, TRUE);
    shown_.fill(Cell{0, 0});
  }

  // A window shrunk below 80 x 25 would cut the screen off: it shows a
  // notice instead until it is large enough again.
  void ShowTooSmall() {
    ::erase();
    ::attrset(A_NORMAL);
    const std::string lines[] = {
        "Das Fenster ist zu klein: " + std::to_string(COLS) + " x " + std::to_string(LINES) + " Zeichen.",
        services::Cp437ToUtf8("SAPIENTRON braucht mindestens 80 x 25. Bitte vergrößern."_cp),
    };
    for (int i = 0; i < 2 && i < LINES; ++i) mvaddnstr(i, 0, lines[i].c_str(), -1);
    ::curs_set(0);
    ::refresh();
    shown_.fill(Cell{0, 0});  // everything is drawn again once it fits
  }

  void DrawCell(int row, int col, const Cell& c) {
    wchar_t wch[2] = {static_cast<wchar_t>(c.ch == 0 ? U' ' : services::kCp437ToUnicode[c.ch]), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
    if (colour_) {
      if (!wide_ && (fg & 7) == 0 && bg == 0) {
        // A terminal of 64 colour pairs has none for black on black: pair 0
        // is the terminal's own default colours.  Black on black shows
        // nothing but the black cell, so it becomes a blank on black; dark
        // grey on black (the shadows) is light grey made dim.
        pair = static_cast<short>(Pair(7, 0));
        if (fg == 0)
          wch[0] = U' ';
        else
          attrs |= dim_ ? A_DIM : A_NORMAL;
      } else {
        pair = static_cast<short>(Pair(fg, bg));
        if (fg >= 8 && (!wide_ || colours_ < 16)) attrs |= A_BOLD;
      }
    } else {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg >= 8) attrs |= A_BOLD;
    }
    if (c.attr & 128) attrs |= A_BLINK;
    cchar_t cc;
    ::setcchar(&cc, wch, attrs, pair, nullptr);
    mvadd_wch(row, col, &cc);
  }

  bool Readable(int timeoutMs) {
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    int rc = ::poll(&p, 1, timeoutMs);
    return rc > 0 && (p.revents & (POLLIN | POLLHUP));
  }

  void ReadAvailable() {
    char buf[256];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) pending_.append(buf, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno == EIO)) {
      // The terminal is gone: end like a hang-up (a wait that found it
      // readable would otherwise find it so again at once, for ever).
      Close();
      throw ProgramExit{kExitRefused};
    }
  }

  // Waits until the terminal has input (true), the time is up, the size
  // changed or a signal came (false).  A parent that ends meanwhile ends
  // this program too.
  bool WaitForInput(int timeoutMs) {
    struct pollfd p[3] = {{STDIN_FILENO, POLLIN, 0}, {g_wakePipe[0], POLLIN, 0}, {parentFd_, POLLIN, 0}};
    const int rc = ::poll(p, 3, timeoutMs);
    if (rc <= 0) return false;
    if (p[2].revents) {
      Close();
      throw ProgramExit{kExitRefused};
    }
    if (p[1].revents & POLLIN) {
      char buf[64];
      while (::read(g_wakePipe[0], buf, sizeof buf) > 0) {
      }
    }
    return (p[0].revents & (POLLIN | POLLHUP)) != 0;
  }

  void Fill(int timeoutMs) {
    // A program whose parent has gone (a child program of a trainer that
    // was killed outright) ends too.  The kernel's parent-death signal
    // covers most ways, but not a child program that runs setgid.
    if (::getppid() != parentAtStart_) {
      Close();
      throw ProgramExit{kExitRefused};
    }
    if (!WaitForInput(timeoutMs)) return;
    ReadAvailable();
    for (;;) {
      DecodedInput d = DecodeTerminalInput(pending_, false);
      for (auto& k : d.keys) queue_.push_back(k);
      pending_.erase(0, d.consumed);
      if (pending_.empty()) return;
      // The rest of an escape sequence arrives at once, or it was a lone Esc.
      if (Readable(25)) {
        ReadAvailable();
        continue;
      }
      d = DecodeTerminalInput(pending_, true);
      for (auto& k : d.keys) queue_.push_back(k);
      pending_.erase(0, d.consumed);
      return;
    }
  }

  void Close() {
    if (closed_) return;
    closed_ = true;
    ssize_t ignored = ::write(STDOUT_FILENO, "\033[0 q", 5);
    (void)ignored;
    ::curs_set(1);
    ::endwin();
    if (g_haveSavedTermios) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_savedTermios);
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    for (int sig : kEndingSignals) ::sigaction(sig, &sa, nullptr);
    ::sigaction(SIGWINCH, &sa, nullptr);
    if (parentFd_ >= 0) ::close(parentFd_);
    parentFd_ = -1;
  }

  ScreenImage shown_{};
  std::deque<KeyEvent> queue_;
  std::string pending_;
  bool colour_ = false;
  bool wide_ = false;
  bool dim_ = false;  // the terminal can draw dim characters
  int colours_ = 8;
  int shownColours_ = 0;  // ColourCount of this terminal
  bool blockCursor_ = false;
  bool closed_ = false;
  const pid_t parentAtStart_ = ::getppid();
  int parentFd_ = -1;  // a handle on the parent that polls readable when it ends
  int top_ = 0, left_ = 0;  // where row 1, column 1 stands in a larger window
};

}  // namespace

std::unique_ptr<Backend> OpenTerminalBackend() { return std::make_unique<TerminalBackend>(); }

}  // namespace console
