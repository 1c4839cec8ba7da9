// How a program of the suite runs: the backend behind the console, the end
// of a program from deep inside, and child programs.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

// Thrown to end the program from anywhere (a fatal message, the end of the
// keys in scripted mode, ENDE); caught once, in RunProgram.
struct ProgramExit {
  int status;
};

// Exit statuses of the programs.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitRefused = 1;  // ended with a message (missing file, refusal)
inline constexpr int kExitKeysExhausted = 3;

// A key delivered by a backend: its key string and whether Alt made it.
struct KeyEvent {
  std::string keyString;
  bool alt = false;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the screen and the cursor (the terminal copies changed cells).
  virtual void Present(const ScreenImage& screen, int cursorRow, int cursorCol, bool cursorVisible,
                       int shapeStart, int shapeStop) = 0;
  // The next key within timeoutMs (0: only what is waiting; negative: no
  // limit).  False when none came: the time was up, the terminal changed
  // its size or a signal came.  The scripted backend ignores the time,
  // takes the next line of its script and ends the program when keys run
  // out.
  virtual bool ReadKey(int timeoutMs, KeyEvent& event) = 0;
  // Drops keys typed ahead (WaitKey empties the buffer first).
  virtual void DropTypeAhead() = 0;
  // Local time as seconds since the epoch, with fractions.
  virtual double Now() = 0;
  // Lets time pass (Delay): the terminal sleeps, the script moves its clock.
  virtual void Pause(double seconds) = 0;
  virtual void Tune(const std::string& notes) = 0;
  virtual int DisplayType() = 0;
  // Runs a child program with the screen handed over to it.
  virtual int RunChild(const std::vector<std::string>& argv) = 0;
  // Gives the terminal back (end of program, hand-over).
  virtual void Finish(const ScreenImage& finalScreen) = 0;
  virtual bool Scripted() const = 0;
  // The terminal itself, for a program that draws a picture over the whole
  // terminal with its own escape sequences (the picture viewer): the size
  // in cells (false without a terminal), raw output, and a full repaint of
  // the cell screen at the next Present once the picture is gone.
  virtual bool TerminalSize(int& rows, int& cols) {
    (void)rows;
    (void)cols;
    return false;
  }
  virtual void WriteToTerminal(std::string_view bytes) { (void)bytes; }
  virtual void RepaintAll() {}
  // The colours the terminal shows (see ColourCount; 0 without one); the
  // size of its cell area in pixels where the terminal tells it (false
  // else).
  virtual int Colours() { return 0; }
  virtual bool TerminalPixelSize(int& width, int& height) {
    (void)width;
    (void)height;
    return false;
  }
  // Writes a query and gathers what the terminal sends back until
  // answered says the answer is complete or timeoutMs have passed.  What
  // came is also kept as input, where keys typed meanwhile count and the
  // answers themselves are no keys.  Empty without a terminal.
  virtual std::string QueryTerminal(std::string_view query, const std::function<bool(std::string_view)>& answered,
                                    int timeoutMs) {
    (void)query;
    (void)answered;
    (void)timeoutMs;
    return {};
  }
};

// Makes the console afresh over a backend (tests use a scripted one).
void Install(std::unique_ptr<Backend> backend);
// The backend the environment asks for: scripted when SAPIENTRON_KEYS is
// set, else the terminal.
std::unique_ptr<Backend> BackendFromEnvironment();
Backend& CurrentBackend();
bool HasBackend();
// Gives the terminal back and drops the backend (idempotent).
void Finish();

// A closing message (CP437) written to the restored terminal after the
// program's screen is gone, so a fatal start-up message stays readable.
void SetExitMessage(const std::string& text);

// Runs a program body with the backend of the environment; returns the exit
// status.  Every way out gives the terminal back.
int RunProgram(const std::function<int()>& body);

// Starts a program of the suite found by SuiteProgramPath (or named by
// path) with an argument vector (CP437 texts, passed as UTF-8), never
// through a shell; waits for it; puts the screen back.  Returns its exit
// status, or -1 when it could not be started.
int RunChildProgram(const std::string& programName, const std::vector<std::string>& args);
// The directory of the running program.
std::string ProgramDirectory();
// Where a program of the suite is found: next to the running program first
// (an installed suite keeps its programs together, away from the data),
// else in the current directory, the installation (a copied demo keeps
// them beside the data; the name is matched without regard to case).
// Empty when neither holds an executable of that name.
std::string SuiteProgramPath(std::string_view name);

// Raw access to the terminal through the current backend (see Backend).
bool TerminalSize(int& rows, int& cols);
void WriteToTerminal(std::string_view bytes);
void RepaintTerminal();
int TerminalColours();
bool TerminalPixelSize(int& width, int& height);
std::string QueryTerminal(std::string_view query, const std::function<bool(std::string_view)>& answered, int timeoutMs);

// The sequence of tunes played (the scripted backend records them).
const std::vector<std::string>& TunesPlayed();

}  // namespace console
