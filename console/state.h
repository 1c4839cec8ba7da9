// The console's whole state in one value, so a test can make it afresh.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/runtime.h"

namespace console::detail {

struct ClockState {
  bool running = false;
  int row = 1, col = 72, attr = 31;
  long lastDrawn = -1;  // second of the day last drawn
};

struct PickLayout {
  int pageFirst = 1;
};

struct ConsoleState {
  ScreenImage screen{};
  int cursorRow = 1, cursorCol = 1;
  bool cursorVisible = true;
  int shapeStart = 6, shapeStop = 7;
  int fg = 7, bg = 0;
  // Kept apart from the state: a program that never saves a screen does
  // not fault in 32 KiB of slots when the state is made.
  std::array<std::unique_ptr<ScreenImage>, 8> slots{};
  ClockState clock;
  PickLayout pick;
  DisplayConfig config;
  int displayType = 0;  // 0: not tested yet
  // The moment (the backend's time) by which the wait for a key ends; 0
  // when nothing is asked for.
  double wakeAt = 0;
  bool altHeld = false;
  bool numLock = false;
  std::vector<std::string> tunes;
  std::unique_ptr<Backend> backend;
};

// The one console of the program.  A plain global, so that the direct
// writers, which touch it for every cell, pay nothing to reach it.
extern ConsoleState g_console;
inline ConsoleState& State() { return g_console; }
// Writes the clock cells when the second has changed.
void TickClock();
// Shows the screen through the backend.
void Present();
// How long the next wait for a key may sleep, in milliseconds for
// Backend::ReadKey: until the earliest moment asked for or the clock's
// next second; -1 without either.
int WaitMilliseconds();
// Forgets the moment asked for once it has passed.
void ForgetPassedWake();
// Waits for the next key and gives its key code, keeping what was typed
// ahead (WaitKey drops that first).
int NextKeyCode();

}  // namespace console::detail
