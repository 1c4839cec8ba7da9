// The export program: THEMAn.ASC from the bank, its screens and edge cases.
#include <gtest/gtest.h>

#include "bank/exchange.h"
#include "services/cp437.h"
#include "tooltest.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;

// The record numbers on the "#" lines of an exchange file.
std::vector<int> RecordNumbers(const std::string& content) {
  // stoi skips the blank after "#" and stops at the one behind the number, so "# 12 " gives 12. A
  // record also has a "*# 12 " line before its explanation; that one must not be classed as a
  // record start, or each number would appear twice.
  std::vector<int> numbers;
  for (auto& line : tooltest::CrLfLines(content))
    if (bank::ClassifyLine(line) == bank::LineKind::kSatzanfang) numbers.push_back(std::stoi(line.substr(1)));
  return numbers;
}

TEST(Ascii, ExportsEachTopicInTheFortyTwoLineLayout) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // The two snapshots become screens[0] and screens[1], in script order: first the finished export
  // still waiting for a key, then the main screen after Enter.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nsnapshot\nEnter\nsnapshot\nEsc\n");
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_TRUE(dir.Exists("THEMA1.ASC") && dir.Exists("THEMA2.ASC"));
  EXPECT_FALSE(dir.Exists("THEMA3.ASC"));
  const std::string one = dir.Read("THEMA1.ASC");
  auto lines = tooltest::CrLfLines(one);
  ASSERT_EQ(lines.size(), 10u * 42u);
  EXPECT_EQ(one.substr(one.size() - 4), "!#\r\n");
  EXPECT_EQ(lines[0], "# 1 ");
  // Question and answer lines are filled with blanks to 78 characters: 36 + 42 here, 17 + 61 for
  // the first answer. Explanation lines are narrower, 20 + 45 = 65.
  EXPECT_EQ(lines[1], (std::string("Frage 1: Welche Antwort ist richtig?") + std::string(42, ' ')));
  EXPECT_EQ(lines[3], "1 = erste Antwort" + std::string(61, ' '));
  EXPECT_EQ(lines[19], "**");
  EXPECT_EQ(lines[20], "1 ");
  EXPECT_EQ(lines[21], "1 ");
  EXPECT_EQ(lines[22], "3 ");
  EXPECT_EQ(lines[23], "2" + std::string(26, ' '));
  EXPECT_EQ(lines[24], "  ");
  EXPECT_EQ(lines[25], "*# 1 ");
  EXPECT_EQ(lines[26], "Erklärung zu Frage 1"_cp + std::string(45, ' '));
  EXPECT_EQ(lines[41], "!#");
  // The next record follows at once, with no line in between.
  EXPECT_EQ(lines[42], "# 2 ");
  EXPECT_EQ(RecordNumbers(dir.Read("THEMA2.ASC")), (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));

  // While the export waits: the progress lines of both topics and the end message.
  const auto& done = run.screens[0];
  EXPECT_SCREEN_TEXT(done, 5, 20, " 'THEMA1.ASC'          ");
  EXPECT_SCREEN_TEXT(done, 5, 44, " DATENSATZ:");
  // The counter ends on the last record number of the topic, not on how many were written: the
  // second topic also has ten records but shows 20.
  EXPECT_SCREEN_TEXT(done, 5, 55, " 10");
  EXPECT_SCREEN_TEXT(done, 6, 55, " 20");
  EXPECT_EQ(done.Attr(5, 20), 112);
  EXPECT_SCREEN_TEXT(done, 23, 12, "           FERTIG ! BELIEBIGE TASTE DRÜCKEN...          ");
  EXPECT_EQ(done.Attr(23, 12), 175);
  // After the key the main screen is back: the image and the key line.
  const auto& main = run.screens[1];
  EXPECT_SCREEN_TEXT(main, 25, 5, "F1-ASCII-DATEIEN │        ");
  EXPECT_EQ(main.Attr(25, 5), 31);
  // The progress line of the first topic stood in this cell, so the image must have been drawn
  // over it again.
  EXPECT_SCREEN_TEXT(main, 5, 20, "░");
  EXPECT_EQ(main.Attr(5, 20), 0x19);
}

struct TopicCase {
  const char* name;
  std::string topics;                       // THEMEN.DAX
  std::vector<std::vector<int>> expected;   // records of THEMA1, THEMA2, ... (empty: no file)
};
// GoogleTest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TopicCase& c, std::ostream* os) { *os << c.name; }


class AsciiTopics : public testing::TestWithParam<TopicCase> {};

TEST_P(AsciiTopics, WritesTheRecordsOfEachTopic) {
  const TopicCase& c = GetParam();
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", c.topics);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nsnapshot\nEnter\nEsc\n");
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  // Runs to 17, one more than the largest number of topics exported, so that a file for a
  // seventeenth topic would be noticed.
  for (int n = 1; n <= 17; ++n) {
    std::string name = "THEMA" + std::to_string(n) + ".ASC";
    std::size_t i = static_cast<std::size_t>(n - 1);
    // Topics beyond the end of the expected list count as unwanted, just like those with an empty
    // record list.
    bool wanted = i < c.expected.size() && !c.expected[i].empty();
    ASSERT_EQ(dir.Exists(name), wanted) << name;
    if (wanted) {
      EXPECT_EQ(RecordNumbers(dir.Read(name)), c.expected[i]) << name;
    }
    // A topic without records has no progress line either.
    if (n <= 16) {
      // Topic n has its progress line in row n + 4, so 16 topics fill rows 5..20. Column 21 holds
      // the opening quote of the file name, which is enough to tell whether the line was written.
      EXPECT_EQ(run.screens[0].Text(n + 4, 21, 1) == "'", wanted) << name;
    }
  }
}

std::string SeventeenTopics() {
  std::string t;
  // Each line names the last record first, then the first one. Both are n, so a topic holds one
  // record. The padding keeps the columns fixed for one and two digits: 1 + 3 or 2 + 2 characters,
  // then 1 + 4 or 2 + 3.
  for (int n = 1; n <= 17; ++n) t += std::to_string(n) + std::string(n < 10 ? 3 : 2, ' ') + std::to_string(n) +
                                     std::string(n < 10 ? 4 : 3, ' ') + "Thema " + std::to_string(n) + "\r\n";
  return t;
}

std::vector<std::vector<int>> EachAlone(int count) {
  std::vector<std::vector<int>> v;
  for (int n = 1; n <= count; ++n) v.push_back({n});
  return v;
}

// Ranges are cut to the 20 records of the bank: "3 0" gives 1..3, "25 19" gives 19 and 20, and "40
// 30" gives no file. A first record above the last one also gives no file, yet the topic keeps its
// number, so the third topic is still written to THEMA3. Overlapping topics each get the shared
// records, here 4 and 5. Of seventeen lines the first sixteen count. The lambda turns the case
// names into test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AsciiTopics,
    testing::Values(
        TopicCase{"ThreeLines", "3   1    A\r\n6   4    B\r\n8   7    C\r\n", {{1, 2, 3}, {4, 5, 6}, {7, 8}}},
        TopicCase{"FirstAboveLast", "3   1    A\r\n4   6    B\r\n8   7    C\r\n", {{1, 2, 3}, {}, {7, 8}}},
        TopicCase{"OutsideTheBank", "3   0    A\r\n25  19   B\r\n40  30   C\r\n", {{1, 2, 3}, {19, 20}, {}}},
        TopicCase{"Overlapping", "5   1    A\r\n7   4    B\r\n", {{1, 2, 3, 4, 5}, {4, 5, 6, 7}}},
        TopicCase{"SeventeenLines", SeventeenTopics(), EachAlone(16)}),
    [](const testing::TestParamInfo<TopicCase>& info) { return std::string(info.param.name); });

TEST(Ascii, RunningTwiceGivesTheSameFilesAndDropsStaleOnes) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // A THEMA3.ASC of an older export of three topics would otherwise be
  // appended to or imported again.
  dir.Write("THEMA3.ASC", tooltest::ExchangeFile({"alt"}));
  // Exports twice within one run; the separate run further down repeats it from a new start of the
  // program.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nEnter\nF1\nEnter\nEsc\n");
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  auto once = dir.Read("THEMA1.ASC") + dir.Read("THEMA2.ASC");
  EXPECT_FALSE(dir.Exists("THEMA3.ASC"));
  RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nEnter\nEsc\n");
  EXPECT_EQ(dir.Read("THEMA1.ASC") + dir.Read("THEMA2.ASC"), once);
  // Appending instead of replacing would leave more than ten records here.
  EXPECT_EQ(RecordNumbers(dir.Read("THEMA1.ASC")).size(), 10u);
}

TEST(Ascii, WithoutTopicTableItWarnsAndHandsOver) {
  // An empty topic table has to behave exactly like one that does not exist.
  for (bool empty : {false, true}) {
    TempDir dir;
    tooltest::WriteToolInstallation(dir);
    if (empty)
      dir.Write("THEMEN.DAX", "");
    else
      dir.Remove("THEMEN.DAX");
    // An old export is laid down first, so that its removal can be seen even though this run
    // writes no topics.
    dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"alt"}));
    // The script needs no Esc: after the key that confirms the warning the program ends by itself
    // and hands over.
    auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nsnapshot\nEnter\n");
    EXPECT_EQ(run.status, 0) << run.errorOutput;
    ASSERT_GE(run.screens.size(), 1u);
    EXPECT_SCREEN_TEXT(run.screens[0], 23, 12, "   ACHTUNG! ES WURDE KEINE THEMENAUSWAHL INSTALLIERT...   ");
    EXPECT_EQ(run.screens[0].Attr(23, 12), 79);
    EXPECT_TRUE(tooltest::KonfigRan(dir));
    EXPECT_FALSE(dir.Exists("THEMA1.ASC"));  // the earlier output is gone, nothing new written
  }
}

TEST(Ascii, InformationPageAndBack) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // The three snapshots are the main screen, the information page and the main screen again after
  // an ordinary letter key.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "snapshot\nF2\nsnapshot\ntext x\nsnapshot\nEsc\n");
  ASSERT_GE(run.screens.size(), 3u);
  const auto& page = run.screens[1];
  EXPECT_SCREEN_TEXT(page, 1, 34, "│ NACH ASCII │");
  EXPECT_SCREEN_TEXT(page, 1, 67, " │ SAPIENTRON");
  EXPECT_EQ(page.Attr(1, 1), 1);
  EXPECT_SCREEN_TEXT(page, 4, 5, " HIER WERDEN DIE THEMENBEREICHE IN ASCII-DATEIEN AUSGEGEBEN UND KÖNNEN  ");
  EXPECT_SCREEN_TEXT(page, 18, 5, " ZU EINER GROßEN DAT");
  EXPECT_SCREEN_TEXT(page, 25, 28, "│                         │      │ ABBRUCH MIT [ESC] ");
  EXPECT_SCREEN_TEXT(page, 3, 6, "─");
  EXPECT_EQ(page.Attr(3, 6), 112);
  EXPECT_EQ(page.Attr(10, 40), 7);
  // Any key brings back the main screen unchanged.
  EXPECT_EQ(run.screens[2].text, run.screens[0].text);
  // Colours are compared as well as text, since a wrongly restored attribute would not show in the
  // characters.
  EXPECT_EQ(run.screens[2].attrs, run.screens[0].attrs);
  // Looking at the page must not start an export.
  EXPECT_FALSE(dir.Exists("THEMA1.ASC"));
}

}  // namespace
