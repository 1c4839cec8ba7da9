// The main menu's waits for a key: the status line shows the time, so each
// wait ends when the second changes, and no sooner.
#include <stdlib.h>

#include <cmath>

#include "shell_fixture.h"
#include "trainer/shell/startup.h"

namespace {

// A script whose backend writes down when each wait began and how long
// it was allowed to last.
class RecordingBackend : public console::ScriptedBackend {
 public:
  using ScriptedBackend::ScriptedBackend;
  bool ReadKey(int timeoutMs, console::KeyEvent& event) override {
    waits.push_back({Now(), timeoutMs});
    return ScriptedBackend::ReadKey(timeoutMs, event);
  }
  struct Wait {
    double began;
    int ms;
  };
  std::vector<Wait> waits;
};

class MenuWait : public shelltest::ShellTest {};

TEST_F(MenuWait, EveryWaitOfTheMainMenuEndsWithItsSecond) {
  testsupport::WriteFixtureInstallation(dir_);
  // The title picture takes the first key in its own process; the menu
  // opens, walks the bar and waits once more with the bar on ENDE.
  const std::string keys = testsupport::TitleKey() + "Right\nRight\nsleep 0.3\nLeft\nLeft\nLeft\n";
  auto parsed = console::ParseKeyScript(keys);
  ASSERT_EQ(parsed.error, "");
  // The title picture, a child program, reads the same script.
  dir_.Write("keys", keys);
  ASSERT_EQ(::setenv("SAPIENTRON_KEYS", dir_.File("keys").c_str(), 1), 0);
  auto backend = std::make_unique<RecordingBackend>(parsed.steps, 1.8e9);
  RecordingBackend& raw = *backend;
  console::Install(std::move(backend));
  const bool returned = shelltest::Returns(trainer::RunTrainer);
  ::unsetenv("SAPIENTRON_KEYS");
  EXPECT_FALSE(returned) << "the keys should run out in the menu";
  ASSERT_FALSE(raw.waits.empty());
  for (const auto& w : raw.waits) {
    SCOPED_TRACE(w.began);
    ASSERT_GT(w.ms, 0) << "the menu must not wait without limit while its clock shows, nor poll";
    const double end = w.began + w.ms / 1000.0;
    EXPECT_NEAR(end, std::ceil(w.began + 1e-6), 1e-3) << "the wait ends at the next second";
  }
}

}  // namespace
