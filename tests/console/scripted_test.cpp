/*
 * Checks key scripts from text to playback. ParseKeyScript turns the text into steps, a
 * ScriptedBackend plays them, and once Install has taken the backend, WaitKey and PollKey draw on
 * it. Sleep steps move the script's clock and snapshot steps store the screen, so time and picture
 * can be checked without a terminal.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"

namespace {

using namespace console;

TEST(KeyScript, ParsesEveryKindOfLine) {
  auto p = ParseKeyScript(
      "# comment\n\nEnter\nShift+Tab\nF10\nAlt+R\nAlt+7\nCtrl+End\ntext äb \nsnapshot\nsleep 1.5\n");
  ASSERT_TRUE(p.error.empty()) << p.error;
  // The comment and the blank line give no step. Six key lines, three characters of text, the
  // snapshot and the sleep make 6 + 3 + 2 = 11.
  ASSERT_EQ(p.steps.size(), 11u);
  EXPECT_EQ(key::CodeOf(p.steps[0].key.keyString), 13);
  EXPECT_EQ(key::CodeOf(p.steps[1].key.keyString), -15);
  EXPECT_EQ(key::CodeOf(p.steps[2].key.keyString), -68);
  EXPECT_EQ(key::CodeOf(p.steps[3].key.keyString), -19);
  EXPECT_TRUE(p.steps[3].key.alt);
  EXPECT_EQ(key::CodeOf(p.steps[4].key.keyString), -126);
  EXPECT_EQ(key::CodeOf(p.steps[5].key.keyString), -117);
  EXPECT_EQ(p.steps[6].key.keyString, "ä"_cp);
  EXPECT_EQ(p.steps[7].key.keyString, "b");
  EXPECT_EQ(p.steps[8].key.keyString, " ");  // the trailing blank is a key
  EXPECT_EQ(p.steps[9].kind, ScriptStep::kSnapshot);
  EXPECT_EQ(p.steps[10].kind, ScriptStep::kSleep);
  EXPECT_DOUBLE_EQ(p.steps[10].seconds, 1.5);
}

TEST(KeyScript, UnknownLinesAreReportedWithTheirNumber) {
  // An unknown key, a letter outside A to Z, a sleep without a number, and a key name in the wrong
  // case.
  for (const char* bad : {"Enter\nF11\n", "Alt+Ä\n", "sleep x\n", "enter\n"}) {
    auto p = ParseKeyScript(bad);
    EXPECT_FALSE(p.error.empty()) << bad;
  }
  EXPECT_NE(ParseKeyScript("Enter\nF11\n").error.find("line 2"), std::string::npos);
}

TEST(KeyScript, LinesEndAtANewlineOrAtTheEndOfTheText) {
  struct Case {
    const char* text;
    std::size_t steps;
    const char* error;  // the start of the error, or empty
  } cases[] = {
      {"", 0, ""},
      {"Enter", 1, ""},
      {"Enter\r\nEsc\r\n", 2, ""},
      {"\n\nEnter\n\n", 1, ""},
      {"text a\ntext", 1, "line 2:"},  // "text" without its blank is no line of text
      {"Enter\n\n\nF11", 0, "line 4:"},
      {"Enter\r\nF11\r\n", 0, "line 2:"},
  };
  for (const auto& c : cases) {
    auto p = ParseKeyScript(c.text);
    // rfind at position 0 is a test for the beginning of the text.
    EXPECT_EQ(p.error.rfind(c.error, 0), 0u) << c.text << ": " << p.error;
    if (*c.error == '\0') {
      EXPECT_EQ(p.steps.size(), c.steps) << c.text;
    }
  }
}

TEST(KeyScript, RunningOutOfKeysEndsWithStatusThree) {
  Install(std::make_unique<ScriptedBackend>(ParseKeyScript("Esc\n").steps, 0));
  EXPECT_EQ(WaitKey(), 27);
  try {
    // The only step is used up, so this call has to throw.
    WaitKey();
    FAIL() << "no end";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, kExitKeysExhausted);
  }
}

TEST(KeyScript, SleepMovesTheClockAndPollsEmpty) {
  auto start = ParseScriptTime("01.02.2027 10:00:00");
  ASSERT_TRUE(start);
  auto backend = std::make_unique<ScriptedBackend>(ParseKeyScript("sleep 2.5\nEsc\nsnapshot\n").steps, *start);
  // Install takes ownership, so this pointer is the way back to the snapshots.
  auto* raw = backend.get();
  Install(std::move(backend));
  EXPECT_EQ(PollKey(), "");
  // 2.5 seconds after 10:00:00; the text shows whole seconds.
  EXPECT_EQ(TimeText(), "10:00:02");
  EXPECT_EQ(PollKey(), "\x1b");
  PrintAt("Bild", 1, 1, 31);
  try {
    PollKey();
  } catch (const ProgramExit&) {
  }
  ASSERT_EQ(raw->Snapshots().size(), 1u);
  const std::string& shot = raw->Snapshots()[0];
  EXPECT_EQ(shot.substr(0, 4), "Bild");
  // 25 text lines, 25 attribute lines, "=".
  std::size_t lines = 0;
  for (char c : shot) lines += c == '\n';
  EXPECT_EQ(lines, 51u);
  // Colour 31 is 1f in hex: four cells for "Bild", then an untouched cell with 07.
  EXPECT_NE(shot.find("\n1f1f1f1f07"), std::string::npos);
  EXPECT_EQ(shot.substr(shot.size() - 2), "=\n");
}

TEST(KeyScript, SnapshotsShowGlyphsAsUnicode) {
  ScreenImage s{};
  s[0] = Cell{26, 7};
  s[1] = Cell{0xDB, 7};
  std::string text = FormatSnapshot(s);
  // Each glyph takes three bytes in UTF-8, so the first six bytes are compared.
  EXPECT_EQ(text.substr(0, std::string("→█").size()), "→█");
}

}  // namespace
