// In-process runs of the results screens: a temporary program directory
// as the current directory, a scripted console, a fresh trainer state.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "services/errors.h"
#include "trainer/quiz/session_state.h"
#include "trainer/results/results.h"
#include "trainer/results/internal.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/restart.h"
#include "trainer/shell/state.h"

namespace resultstest {

// One log line of a user, the other fields ordinary.
inline std::string LogLineOf(const std::string& user, const std::string& grade, const std::string& duration = "00:10:00",
                             const std::string& errors = " 3 ", const std::string& questions = " 20",
                             const std::string& points = " 25", const std::string& date = "24.03.95") {
  trainer::LogRecord r{user, date, "10:42", "THEMA 3", questions, duration, errors, points, grade};
  return trainer::FormatLogLine(r);
}

// A script with keys typed ahead, as on a terminal: at the start, or right
// behind the script key `after`.  They come before the script's next keys,
// and a WaitKey (which empties the keyboard buffer) drops them.
class TypeAheadBackend : public console::ScriptedBackend {
 public:
  TypeAheadBackend(std::vector<std::string> typedAhead, std::string after, std::vector<console::ScriptStep> steps,
                   double start)
      : ScriptedBackend(std::move(steps), start), later_(std::move(typedAhead)), after_(std::move(after)) {
    if (after_.empty()) Type();
  }
  bool ReadKey(int timeoutMs, console::KeyEvent& event) override {
    if (typedAhead_.empty()) {
      if (!ScriptedBackend::ReadKey(timeoutMs, event)) return false;
      if (!after_.empty() && event.keyString == after_) Type();
      return true;
    }
    event = console::KeyEvent{typedAhead_.front(), false};
    typedAhead_.pop_front();
    return true;
  }
  void DropTypeAhead() override { typedAhead_.clear(); }

 private:
  void Type() {
    typedAhead_.insert(typedAhead_.end(), later_.begin(), later_.end());
    later_.clear();
  }
  std::vector<std::string> later_;
  std::string after_;
  std::deque<std::string> typedAhead_;
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    ::unsetenv("SAPIENTRON_PRINTER");
    services::ReloadSettings();
    testsupport::WriteFixtureInstallation(dir_);
    trainer::ResetTrainer();
    trainer::ResetResults();
    auto& t = trainer::Trainer();
    t.currentUser = "Meier";
    t.currentPassword = "geheim";
    t.loginState = trainer::kLoggedIn;
    t.gradeThresholds = {87, 75, 62, 50, 30, 0};
    t.printerPort = 1;
    console::Config() = console::DisplayConfig{};
  }
  void TearDown() override {
    ::unsetenv("SAPIENTRON_PRINTER");
    services::ReloadSettings();
    if (old_) {
      (void)::chdir(old_);
      std::free(old_);
    }
  }
  void WriteLog(const std::vector<std::string>& lines) {
    std::string plain;
    for (const auto& l : lines) plain += l + "\r\n";
    ASSERT_TRUE(services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey));
  }
  std::vector<std::string> LogLines() {
    auto lines = trainer::ReadResultsLog();
    return lines ? *lines : std::vector<std::string>{};
  }
  void UsePrinterFile(const std::string& name) {
    ::setenv("SAPIENTRON_PRINTER", dir_.File(name).c_str(), 1);
    services::ReloadSettings();
  }
  // Runs body with the keys; returns 0 when it returned, else the exit
  // status (3 when the keys ran out while it waited).
  // typedAhead: key strings typed ahead at the start, or right behind the
  // script key whose key string is after.
  int Run(const std::string& keys, const std::function<void()>& body, std::vector<std::string> typedAhead = {},
          std::string after = {}) {
    auto parsed = console::ParseKeyScript(keys);
    EXPECT_TRUE(parsed.error.empty()) << parsed.error;
    auto start = console::ParseScriptTime("22.12.2026 10:42:00");
    auto backend = std::make_unique<TypeAheadBackend>(std::move(typedAhead), std::move(after), parsed.steps, *start);
    backend_ = backend.get();
    console::Install(std::move(backend));
    console::SetColour(0, 7);
    try {
      body();
    } catch (const console::ProgramExit& e) {
      return e.status;
    }
    return 0;
  }
  std::string Row(int row) { return services::Cp437ToUtf8(console::ScreenRowText(row)); }
  std::string Text(int row, int col, int count) {
    return services::Cp437ToUtf8(console::ReadScreenText(row, col, count));
  }
  // Snapshot n (from 0), row r (from 1), as UTF-8.
  std::string SnapshotRow(std::size_t n, int row) {
    auto shots = testsupport::ParseScreenFile(backend_->Snapshots().at(n));
    return shots.at(0).Row(row);
  }

  testsupport::TempDir dir_;
  char* old_ = nullptr;
  console::ScriptedBackend* backend_ = nullptr;
};

}  // namespace resultstest
