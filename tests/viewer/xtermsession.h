// A program in a real xterm on a private X server (Xvfb on a display of
// its own): keys typed through the X server, screenshots of the window.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "viewer/vga.h"

namespace viewertest {

class XtermSession {
 public:
  // True when Xvfb, xterm, xdotool and ImageMagick's import are there.
  static bool Available();
  // Starts command (run by sh in dir) in `xterm -ti vt340` of 80 x 25
  // cells of 10 x 20 pixels (the fixed Unicode font), without borders, so
  // that the window is 800 x 500 pixels.
  XtermSession(const std::string& dir, const std::string& command);
  ~XtermSession();
  XtermSession(const XtermSession&) = delete;
  XtermSession& operator=(const XtermSession&) = delete;

  bool Started() const { return !window_.empty(); }
  // The window as it is now (nothing when the screenshot failed).
  std::optional<viewer::RgbImage> Screenshot();
  // Types a key (an xdotool key name: x, space, Return).
  void Key(const std::string& name);
  // Waits until the program has ended; its exit status, or -1.
  int WaitForExit(double seconds = 10);

 private:
  std::string Display() const { return ":" + std::to_string(display_); }
  // Runs an X client on the display, at most 20 seconds; its exit status.
  int RunX(const std::vector<std::string>& command, const std::string& outFile);
  pid_t server_ = -1, xterm_ = -1;
  int display_ = -1;
  std::string window_;
  std::string work_;  // a folder for the screenshots and the exit status
};

}  // namespace viewertest
