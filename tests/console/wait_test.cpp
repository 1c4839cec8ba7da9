// How long the waits for a key may sleep: until a key, or the next moment
// the screen must change, and no sooner.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"

namespace {

using namespace console;

// A script whose backend writes down the time limit of every wait the
// console asks of it.
class RecordingBackend : public ScriptedBackend {
 public:
  RecordingBackend(const std::string& keys, double start) : ScriptedBackend(ParseKeyScript(keys).steps, start) {}
  bool ReadKey(int timeoutMs, KeyEvent& event) override {
    waits.push_back(timeoutMs);
    return ScriptedBackend::ReadKey(timeoutMs, event);
  }
  std::vector<int> waits;
};

// A console at a quarter past a whole second.
RecordingBackend& Fresh(const std::string& keys) {
  auto backend = std::make_unique<RecordingBackend>(keys, *ParseScriptTime("01.02.2027 10:00:00") + 0.25);
  RecordingBackend& raw = *backend;
  Install(std::move(backend));
  return raw;
}

TEST(KeyWait, SleepsUntilTheNextMomentTheScreenMustChange) {
  struct Case {
    const char* what;
    bool clock;
    std::vector<double> wakeAfter;  // moments asked for, from now
    bool nextSecond;                // WakeAtNextSecond
    int expectedMs;
  } cases[] = {
      {"nothing moves: until a key", false, {}, false, -1},
      {"the clock: its next second", true, {}, false, 750},
      {"a timed message", false, {0.1}, false, 100},
      {"the earliest of several moments", false, {2, 0.1, 0.5}, false, 100},
      {"the clock before a later moment", true, {3}, false, 750},
      {"a moment before the clock's second", true, {0.2}, false, 200},
      {"a time of day the program shows", false, {}, true, 750},
      {"a check for a key typed ahead", true, {0}, false, 0},
      {"a moment long past counts as now", false, {-5}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingBackend& backend = Fresh("text x\n");
    if (c.clock) SetClock(1, 72, 31, true);
    for (double s : c.wakeAfter) WakeAfter(s);
    if (c.nextSecond) WakeAtNextSecond();
    EXPECT_EQ(PollKey(), "x");
    ASSERT_EQ(backend.waits.size(), 1u);
    EXPECT_EQ(backend.waits[0], c.expectedMs);
  }
}

// A moment asked for holds through keys that come before it, and is
// forgotten once it has passed.
TEST(KeyWait, AMomentHoldsUntilItHasPassed) {
  RecordingBackend& backend = Fresh("text ab\nsleep 0.4\nsleep 0.7\ntext c\n");
  WakeAfter(1);
  EXPECT_EQ(PollKey(), "a");
  EXPECT_EQ(PollKey(), "b");
  EXPECT_EQ(PollKey(), "");  // 0.4 s later
  EXPECT_EQ(PollKey(), "");  // 1.1 s later: the moment has passed
  EXPECT_EQ(PollKey(), "c");
  EXPECT_EQ(backend.waits, (std::vector<int>{1000, 1000, 1000, 600, -1}));
}

// WaitKey sleeps as PollKey does, through the moments that pass without a
// key; only the clock's seconds end its sleeps.
TEST(KeyWait, WaitKeySleepsUntilAKeyOrTheClocksNextSecond) {
  RecordingBackend& backend = Fresh("sleep 0.5\nEnter\n");
  EXPECT_EQ(WaitKey(), 13);
  EXPECT_EQ(backend.waits, (std::vector<int>{-1, -1}));

  RecordingBackend& clocked = Fresh("sleep 1\nEnter\n");
  SetClock(1, 72, 31, true);
  EXPECT_EQ(WaitKey(), 13);
  EXPECT_EQ(clocked.waits, (std::vector<int>{750, 750}));
  EXPECT_EQ(ReadScreenText(1, 72, 8), "10:00:01");
}

}  // namespace
