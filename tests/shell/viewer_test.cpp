#include "services/files.h"
#include "shell_fixture.h"
#include "trainer/shell/viewer.h"

namespace {

using shelltest::Returns;

class Viewer : public shelltest::ShellTest {
 protected:
  // A text file of n lines "Zeile 1" ...
  void WriteLines(const std::string& name, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "Zeile " + std::to_string(i) + "\r\n";
    dir_.Write(name, text);
  }
  // The line shown on text row r (rows 3..23), without the frame.
  std::string Shown(const testsupport::ScreenShot& s, int r) {
    std::string t = s.Text(r, 2, 78);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  }
  // The window of a file of WriteLines from topLine on (the viewer reads
  // 301 lines at most).
  void ExpectWindow(const testsupport::ScreenShot& s, int lines, int topLine) {
    const int last = std::min(lines, 301);
    for (int r = 3; r <= 23; ++r) {
      int line = topLine + r - 3;
      EXPECT_EQ(Shown(s, r), line <= last ? "Zeile " + std::to_string(line) : "") << r;
    }
  }
};

TEST_F(Viewer, ScreenOfAShortFile) {
  WriteLines("KURZ.TXT", 10);
  Keys("snapshot\nEsc");
  ASSERT_TRUE(Returns([] { trainer::ShowTextFile("KURZ.TXT    "); }));
  auto s = Snapshots().at(0);
  for (int c = 1; c <= 80; ++c) {
    if (c < 29 || c > 50) {
      EXPECT_EQ(s.Text(1, c, 1), "█") << c;
    }
  }
  EXPECT_EQ(s.Text(1, 29, 22), "│ *** SAPIENTRON *** │");
  EXPECT_EQ(s.Attr(1, 29), 31);
  EXPECT_EQ(s.Attr(1, 1), 1);
  EXPECT_EQ(s.Text(2, 1, 1), "┌");
  EXPECT_EQ(s.Text(2, 80, 1), "┐");
  EXPECT_EQ(s.Text(24, 1, 1), "└");
  EXPECT_EQ(s.Text(24, 80, 1), "┘");
  EXPECT_EQ(s.Text(12, 1, 1), "│");
  for (int r = 3; r <= 12; ++r) EXPECT_EQ(Shown(s, r), "Zeile " + std::to_string(r - 2));
  for (int r = 13; r <= 23; ++r) EXPECT_EQ(Shown(s, r), "");
  EXPECT_EQ(s.Attr(3, 2), 7);
  EXPECT_EQ(s.Text(25, 1, 79),
            " Zeile: 1 │   VOR-UND ZURÜCKBLÄTTERN MIT ↓↑ CURSORTASTEN  │  ZURÜCK mit [ESC]  ");
  EXPECT_EQ(s.Attr(25, 1), 31);
  EXPECT_EQ(s.Text(25, 80, 1), "█");
  EXPECT_EQ(s.Attr(25, 80), 1);
  // After Esc the screen is cleared.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(console::ScreenRowText(r), std::string(80, ' '));
}

TEST_F(Viewer, ADosEndOfFileMarkEndsTheText) {
  dir_.Write("DOS.TXT", "Zeile 1\r\nZeile 2\r\n\x1a");
  Keys("snapshot\nEsc");
  ASSERT_TRUE(Returns([] { trainer::ShowTextFile("DOS.TXT"); }));
  auto s = Snapshots().at(0);
  EXPECT_EQ(Shown(s, 4), "Zeile 2");
  EXPECT_EQ(Shown(s, 5), "");
}

TEST_F(Viewer, ScrollingLimits) {
  struct Case {
    int lines;
    int downs;
    int ups;
    int topLine;  // the first line shown at the end
  };
  const Case cases[] = {
      {10, 1, 0, 1},      // everything fits: down does nothing
      {30, 9, 0, 10},     // lines 10..30
      {30, 10, 0, 10},    // a tenth press does nothing
      {30, 9, 3, 7},
      {30, 0, 1, 1},      // up at the top does nothing
      {400, 300, 0, 281}, // only lines 1..301 are read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, " + std::to_string(c.downs) + " down, " + std::to_string(c.ups) + " up");
    WriteLines("TEXT.TXT", c.lines);
    std::string keys;
    for (int i = 0; i < c.downs; ++i) keys += "Down\n";
    for (int i = 0; i < c.ups; ++i) keys += "Up\n";
    Keys(keys + "text x\nsnapshot\nEsc");  // another key only redraws the status line
    ASSERT_TRUE(Returns([] { trainer::ShowTextFile("TEXT.TXT"); }));
    auto s = Snapshots().at(0);
    ExpectWindow(s, c.lines, c.topLine);
    EXPECT_EQ(s.Text(25, 1, 9 + static_cast<int>(std::to_string(c.topLine).size()) - 1),
              " Zeile: " + std::to_string(c.topLine));
    EXPECT_EQ(s.Text(25, 9 + static_cast<int>(std::to_string(c.topLine).size()), 3), " │ ");
  }
}

TEST_F(Viewer, PagesAndJumpsWithTheWindowKeys) {
  struct Case {
    int lines;
    const char* keys;
    int topLine;
  };
  const Case cases[] = {
      {100, "PgDn", 22},                // a window of 21 rows further
      {100, "PgDn\nPgDn\nPgUp", 22},
      {100, "Down\nPgUp", 1},            // never above the first line
      {100, "End", 80},                 // the last line on the last row
      {100, "End\nPgDn\nDown", 80},
      {100, "End\nHome", 1},
      {30, "PgDn", 10},                 // a short last page: no blank window
      {10, "PgDn\nEnd", 1},              // everything fits
      {400, "End", 281},                // lines 1..301 are read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines: " + c.keys);
    WriteLines("TEXT.TXT", c.lines);
    Keys(std::string(c.keys) + "\nsnapshot\nEsc");
    ASSERT_TRUE(Returns([] { trainer::ShowTextFile("TEXT.TXT"); }));
    auto s = Snapshots().at(0);
    ExpectWindow(s, c.lines, c.topLine);
    // The status line keeps its text behind the new line number.
    const std::string number = " Zeile: " + std::to_string(c.topLine);
    EXPECT_EQ(s.Text(25, 1, static_cast<int>(number.size()) + 68),
              number + " │   VOR-UND ZURÜCKBLÄTTERN MIT ↓↑ CURSORTASTEN  │  ZURÜCK mit [ESC]");
  }
}

TEST_F(Viewer, LongLinesAreCutAndNamesFoundInAnyCase) {
  dir_.Write("info.txt", std::string(100, 'x') + "\r\n" + "Größe\r\n"_cp);  // CP437 bytes
  Keys("snapshot\nEsc");
  ASSERT_TRUE(Returns([] { trainer::ShowTextFile("INFO.TXT"); }));
  auto s = Snapshots().at(0);
  EXPECT_EQ(s.Text(3, 2, 78), std::string(78, 'x'));
  EXPECT_EQ(s.Text(3, 80, 1), "│");
  EXPECT_EQ(Shown(s, 4), "Größe");
}

TEST_F(Viewer, MissingFile) {
  Keys("snapshot\ntext q");
  ASSERT_TRUE(Returns([] { trainer::ShowTextFile("BEDIENG.DAX"); }));
  EXPECT_TRUE(AllKeysUsed());
  auto s = Snapshots().at(0);
  EXPECT_EQ(s.Text(12, 15, 51), " Die Text-Dateien müssen zuerst angelegt werden... ");
  EXPECT_EQ(s.Attr(12, 15), 78);
  EXPECT_EQ(s.Text(2, 1, 1), "┌");
}

TEST_F(Viewer, ChooseTextFile) {
  console::DisplayConfig config;
  std::string result = "stale";
  // No matching file: nothing is shown and no key is read.
  Keys("");
  console::Locate(4, 36);
  ASSERT_TRUE(Returns([&] { trainer::ChooseTextFile("*.TXT", result, config); }));
  EXPECT_EQ(result, "");

  dir_.Write("EINS.TXT", "1\r\n");
  dir_.Write("zwei.txt", "2\r\n");
  dir_.Write("ANDERS.DAX", "3\r\n");
  const auto names = services::ListFiles("*.TXT");
  ASSERT_EQ(names.size(), 2u);

  struct Case {
    const char* keys;
    std::string result;
  };
  const Case cases[] = {
      {"Enter", names[0]},
      {"Down\nEnter", names[1]},
      {"Down\nEsc", ""},
      {"Esc", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Keys(std::string("snapshot\n") + c.keys);
    const console::ScreenImage before = console::Screen();
    console::Locate(4, 36);
    result = "stale";
    ASSERT_TRUE(Returns([&] { trainer::ChooseTextFile("*.TXT", result, config); }));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(console::Screen(), before);  // the list is gone again
    auto s = Snapshots().at(0);
    EXPECT_EQ(s.Text(4, 36, 1), "╔");
    EXPECT_EQ(s.Text(5, 38, 12), services::Cp437ToUtf8(names[0]));
    EXPECT_EQ(s.Text(6, 38, 12), services::Cp437ToUtf8(names[1]));
  }
  EXPECT_EQ(names[0].size(), 12u);
}

TEST_F(Viewer, ThePreparedExamIsNeverOffered) {
  console::DisplayConfig config;
  std::string result = "stale";
  // The composer's text of the exam alone: the chooser has nothing to show.
  dir_.Write("KLAUSUR.TXT", "Frage-Nr:  1 \r\n");
  Keys("");
  console::Locate(4, 36);
  ASSERT_TRUE(Returns([&] { trainer::ChooseTextFile("*.TXT", result, config); }));
  EXPECT_EQ(result, "");
  // Beside other texts it is left out of the list, in any case of its name.
  dir_.Remove("KLAUSUR.TXT");
  dir_.Write("klausur.txt", "Frage-Nr:  1 \r\n");
  dir_.Write("EINS.TXT", "1\r\n");
  Keys("snapshot\nDown\nEnter");
  console::Locate(4, 36);
  ASSERT_TRUE(Returns([&] { trainer::ChooseTextFile("*.TXT", result, config); }));
  EXPECT_EQ(result, "EINS.TXT    ");
  auto s = Snapshots().at(0);
  EXPECT_EQ(s.Text(5, 38, 12), "EINS.TXT    ");
  EXPECT_EQ(s.Text(6, 36, 1), "╚");
  EXPECT_FALSE(s.Contains("KLAUSUR"));
}

}  // namespace
