// Real-terminal runs: a program in a private tmux server at 80 x 25, keys
// sent by name, the screen captured with its colours.
#pragma once
#include <string>
#include <vector>

namespace testsupport {

// A captured cell: the character (UTF-8) and the ANSI colours of the
// terminal (0..15, -1 for the default).
struct TermCell {
  std::string ch;
  int fg = -1, bg = -1;
  bool bold = false;
};

class TmuxSession {
 public:
  // Starts command (run by sh in dir, which writes down its exit status)
  // in a new detached tmux server.
  TmuxSession(const std::string& dir, const std::string& command, int width = 80, int height = 25);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool Available();  // tmux is installed
  // tmux key names (Enter, Escape, F1, BTab, C-Left, M-r, …).
  void SendKeys(const std::vector<std::string>& keys);
  void SendLiteral(const std::string& utf8);
  // The screen as text, one string per row.
  std::vector<std::string> Capture();
  // The screen as cells with colours.
  std::vector<std::vector<TermCell>> CaptureCells();
  // Waits until the text appears on the screen (or the time runs out).
  bool WaitFor(const std::string& utf8, double seconds = 10);
  // Waits until the text is gone from the screen (or the time runs out).
  bool WaitForGone(const std::string& utf8, double seconds = 10);
  // Waits until the program has ended; its exit status, or -1.
  int WaitForExit(double seconds = 10);
  // The process id of the program in the pane.
  int ProgramPid();
  // Where the pane's cursor stands (row and column from 1) and whether the
  // program shows it.
  struct Cursor {
    int row = 0, col = 0;
    bool shown = false;
    bool operator==(const Cursor&) const = default;
  };
  Cursor CursorNow();
  // Changes the size of the window, as a user dragging its corner would.
  void Resize(int width, int height);

 private:
  std::string Tmux(const std::string& args);
  std::string socket_;
  std::string statusFile_;
};

// The trainer in the session, on its main screen: ANMELDUNG with name and
// password, J to register the new name.  Empty when all went as a learner
// sees it, else the step whose screen did not appear.
std::string RegisterInTrainer(TmuxSession& tmux, const std::string& name, const std::string& password);

// From the title picture of a trainer started in a fixture installation
// with the session files: a new learner "anna" registers and starts a
// GESAMTPRÜFUNG of 5 questions; returns at its first question (fails the
// test otherwise).
void StartBankExamAsNewLearner(TmuxSession& tmux);
// The same from the trainer's main screen, for a learner of that name.
void RegisterAndStartBankExam(TmuxSession& tmux, const std::string& name);

// Parses a `capture-pane -p -e` capture into cells (exposed for tests).
std::vector<std::vector<TermCell>> ParseAnsiCapture(const std::string& capture, int width);

}  // namespace testsupport
