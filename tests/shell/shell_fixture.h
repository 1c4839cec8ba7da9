// In-process runs of the shell's dialogs: a temporary program directory as
// the current directory, a fresh console with scripted keys, and the
// trainer's state made afresh.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "toolkit/msgbox.h"
#include "toolkit/pulldown.h"
#include "toolkit/vertmenu.h"
#include "trainer/shell/state.h"

namespace shelltest {

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    char buf[PATH_MAX];
    ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
    oldDir_ = buf;
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    services::ReloadSettings();
    trainer::ResetTrainer();
  }
  void TearDown() override {
    if (::chdir(oldDir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldDir_;
    services::ReloadSettings();
  }

  // A fresh console whose keys are the script's lines; the screen holds a
  // pattern so that what a dialog leaves behind shows.
  console::ScriptedBackend& Keys(const std::string& script) {
    auto parsed = console::ParseKeyScript(script);
    EXPECT_EQ(parsed.error, "");
    auto backend = std::make_unique<console::ScriptedBackend>(parsed.steps, 1.8e9);
    backend_ = backend.get();
    steps_ = parsed.steps.size();
    console::Install(std::move(backend));
    toolkit::ResetPulldown();
    toolkit::ResetMsgbox();
    toolkit::ResetVertmenu();
    for (int r = 1; r <= console::kRows; ++r)
      for (int c = 1; c <= console::kColumns; ++c)
        console::PrintAt(std::string(1, static_cast<char>('a' + (r + c) % 26)), r, c, 0x17 + ((r * c) % 5) * 16);
    return *backend_;
  }
  bool AllKeysUsed() const { return backend_->Position() >= steps_; }
  std::vector<testsupport::ScreenShot> Snapshots() const {
    std::string all;
    for (auto& s : backend_->Snapshots()) all += s;
    return testsupport::ParseScreenFile(all);
  }
  // The plain form of the user file.
  std::string UserFilePlain() const {
    auto plain = services::ReadScrambled("USERSN.DAX", services::GetSettings().scrambleKey);
    return plain ? *plain : std::string("<missing>");
  }
  void WriteUserFile(const std::string& plain) const {
    ASSERT_TRUE(services::WriteScrambled("USERSN.DAX", plain, services::GetSettings().scrambleKey));
  }
  std::string Row(int row) const { return services::Cp437ToUtf8(console::ScreenRowText(row), true); }

  testsupport::TempDir dir_;
  std::string oldDir_;
  console::ScriptedBackend* backend_ = nullptr;
  std::size_t steps_ = 0;
};

// Runs a dialog until it returns or the keys run out; true when it returned.
template <class F>
bool Returns(F&& f) {
  try {
    f();
    return true;
  } catch (const console::ProgramExit&) {
    return false;
  }
}

}  // namespace shelltest
