// The scripted backend: keys come from a script, the screen lives in
// memory, and the clock moves only with the script and the program's own
// delays.  Used for tests, demonstrations and automated runs.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "console/runtime.h"

namespace console {

// One line of a key script.
struct ScriptStep {
  enum Kind { kKey, kSnapshot, kSleep } kind = kKey;
  KeyEvent key;
  double seconds = 0;
};

// Parses a key script (see the README); a line it does not know is an
// error with its line number.
struct ScriptParse {
  std::vector<ScriptStep> steps;
  std::string error;  // empty when the script is good
};
ScriptParse ParseKeyScript(const std::string& utf8Text);
// Reads a key script file into text; the reason when it is no readable
// file of at most kMaxKeyScriptBytes (a directory, a device without end).
inline constexpr std::size_t kMaxKeyScriptBytes = 16u << 20;
std::string ReadKeyScript(const std::string& path, std::string& text);

// Parses "dd.mm.yyyy hh:mm:ss" as local time (seconds since the epoch);
// nothing for a moment that is no calendar date and time of years 1..9999.
std::optional<double> ParseScriptTime(const std::string& text);

// The screen as the screen file holds it: 25 lines of text (UTF-8), 25
// lines of attribute hex digits, then a line "=".
std::string FormatSnapshot(const ScreenImage& screen);

class ScriptedBackend : public Backend {
 public:
  // Snapshots are kept in memory (Snapshots()) and, with a screenFile,
  // appended there too.
  ScriptedBackend(std::vector<ScriptStep> steps, double startTime, std::string screenFile = {});
  // The backend of SAPIENTRON_KEYS / SAPIENTRON_SCREEN / SAPIENTRON_TIME,
  // continuing a parent's script when started as a child program.
  static std::unique_ptr<ScriptedBackend> FromEnvironment();

  void Present(const ScreenImage&, int, int, bool, int, int) override {}
  bool ReadKey(int timeoutMs, KeyEvent& event) override;
  void DropTypeAhead() override {}
  double Now() override { return now_; }
  void Pause(double seconds) override { now_ += seconds; }
  void Tune(const std::string&) override {}
  int DisplayType() override { return displayType_; }
  int RunChild(const std::vector<std::string>& argv) override;
  void Finish(const ScreenImage& finalScreen) override;
  bool Scripted() const override { return true; }

  void SetDisplayType(int t) { displayType_ = t; }
  const std::vector<std::string>& Snapshots() const { return snapshots_; }
  std::size_t Position() const { return position_; }

 private:
  void Snapshot(const ScreenImage& screen);

  std::vector<ScriptStep> steps_;
  std::size_t position_ = 0;
  double now_;
  std::string screenFile_;
  std::string stateFile_;  // shared with a parent program
  std::vector<std::string> snapshots_;  // kept for in-process tests
  bool fromEnvironment_ = false;
  int displayType_ = 7;
  bool finished_ = false;
};

}  // namespace console
