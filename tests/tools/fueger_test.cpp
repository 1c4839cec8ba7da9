// The extract linker: which extracts are linked, the new bank, the topic
// table, the refused links.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "bank/exchange.h"
#include "services/cp437.h"
#include "tooltest.h"
#include "tools/fueger/fueger.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;
using tooltest::FirstLines;
using tooltest::Snapshot;

// Writes the pair of files that make up one extract, with one record per tag in both. The same tag
// order in both files keeps a question and its explanation at the same position, which the bank
// comparisons rely on. The stem goes into the file name uncut.
void WriteExtract(const TempDir& dir, const std::string& stem, const std::vector<std::string>& tags) {
  dir.Write(stem + ".EXT", tooltest::QuestionFile(tags));
  dir.Write(stem + ".HLP", tooltest::HelpFile(tags));
}

// F1 links, the first snapshot takes the result, "text x" is the key that dismisses it, the second
// snapshot takes the main screen and Esc leaves. Tests therefore find the result at screens 0 and
// the main screen at screens 1.
const char* kLinkOnce = "F1\nsnapshot\ntext x\nsnapshot\nEsc\n";

// Three titles meet three extracts, so the titles decide both the file names and the order. A
// title is cut to eight characters for this: GEOMETRIE finds GEOMETRI.EXT, STOCHASTIK finds
// STOCHAST.EXT.
TEST(Fueger, ExtractsNamedAfterTheTopicTitles) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // Read before the run, because linking replaces both files; the .ALT files are compared with
  // these copies.
  const std::string oldBank = dir.Read("FRAGEN.DAX"), oldHelp = dir.Read("HELP.DAX");
  // A line holds the last question number, the first one and, from offset 9, the title. The ranges
  // already fit the extracts (2, 3 and 1 records give 1-2, 3-5 and 6-6), so the table must come
  // out unchanged.
  dir.Write("THEMEN.DAX", "2   1    ALGEBRA\r\n5   3    GEOMETRIE\r\n6   6    STOCHASTIK\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1", "a2"});
  WriteExtract(dir, "GEOMETRI", {"g1", "g2", "g3"});
  WriteExtract(dir, "STOCHAST", {"s1"});
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, kLinkOnce);
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(FirstLines(dir.Read("FRAGEN.DAX")),
            (std::vector<std::string>{"Frage a1", "Frage a2", "Frage g1", "Frage g2", "Frage g3", "Frage s1"}));
  // The whole help file is compared, not just first lines: an explanation belongs to its question
  // by position, so a shifted record would show here.
  EXPECT_EQ(dir.Read("HELP.DAX"), tooltest::HelpFile({"a1", "a2", "g1", "g2", "g3", "s1"}));
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "2   1    ALGEBRA\r\n5   3    GEOMETRIE\r\n6   6    STOCHASTIK\r\n");
  EXPECT_TRUE(dir.Read("FRAGEN.ALT") == oldBank);
  EXPECT_TRUE(dir.Read("HELP.ALT") == oldHelp);
  // Neither name may be left behind once the link is complete.
  EXPECT_FALSE(dir.Exists(fueger::kNewQuestionFile));
  EXPECT_FALSE(dir.Exists("COPFRAGN.DAX"));

  const auto& done = run.screens.at(0);
  // Each extract gets a row of its own from row 5 down, in link order.
  EXPECT_SCREEN_TEXT(done, 5, 16, " ALGEBRA.EXT  wird gelinkt... ▓▓▓▓");
  EXPECT_SCREEN_TEXT(done, 6, 16, " GEOMETRI.EXT  wird gelinkt... ");
  EXPECT_SCREEN_TEXT(done, 6, 51, "▓ 3 DATENSÄTZE ");
  // One record takes the singular and a second trailing blank, so the text fills the same 14 cells
  // as " 3 DATENSÄTZE " in the row above.
  EXPECT_SCREEN_TEXT(done, 7, 52, " 1 DATENSATZ  ");
  EXPECT_EQ(done.Attr(6, 52), 112);
  EXPECT_SCREEN_TEXT(done, 23, 19, " FERTIG! 'FRAGEN.DAX' WURDE NEU ERSTELLT ! ");
  EXPECT_SCREEN_TEXT(done, 25, 30, "BELIEBIGE TASTE DRÜCKEN");
  // Back on the main screen: the image as it was.
  EXPECT_SCREEN_TEXT(run.screens.at(1), 5, 16, "▓");
}

// Five topics against three extracts: the counts differ, so the titles no longer name the files
// and the extracts found in the directory are linked instead. Their order is not fixed, so the
// expectation is built from the table the run wrote.
TEST(Fueger, MoreTopicsThanExtractsLinksInDirectoryOrder) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    EINS\r\n2   2    ZWEI\r\n3   3    DREI\r\n4   4    VIER\r\n5   5    FUENF\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1", "a2"});
  WriteExtract(dir, "GEOMETRI", {"g1"});
  WriteExtract(dir, "STOCHAST", {"s1", "s2", "s3"});
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, kLinkOnce);
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  auto lines = tooltest::CrLfLines(dir.Read("THEMEN.DAX"));
  ASSERT_EQ(lines.size(), 5u);
  // Entries 1..3 are titled after their files, in the order they were
  // linked, with ranges that follow one another.
  std::map<std::string, std::pair<int, std::string>> sizes = {
      {"ALGEBRA", {2, "a"}}, {"GEOMETRI", {1, "g"}}, {"STOCHAST", {3, "s"}}};
  // Filled in the order the table reports, so the bank is checked against the same order as the
  // table.
  std::vector<std::string> expectedFirstLines;
  // The number the next extract's first question gets; ranges start at 1 and leave no gaps.
  int next = 1;
  std::set<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    // The title starts at offset 9, behind four columns for the last number and five for the
    // first.
    std::string title = lines[static_cast<std::size_t>(i)].substr(9);
    ASSERT_TRUE(sizes.count(title)) << lines[static_cast<std::size_t>(i)];
    seen.insert(title);
    auto [n, tag] = sizes[title];
    // If ALGEBRA comes first, next is 1 and n is 2, giving last 2 and first 1, hence "2   1
    // ALGEBRA"; the following extract then starts at 3. The padding below needs numbers of at most
    // four digits, and six records in all stay well within that.
    std::string last = std::to_string(next + n - 1), first = std::to_string(next);
    EXPECT_EQ(lines[static_cast<std::size_t>(i)],
              last + std::string(4 - last.size(), ' ') + first + std::string(5 - first.size(), ' ') + title);
    for (int r = 1; r <= n; ++r) expectedFirstLines.push_back("Frage " + tag + std::to_string(r));
    next += n;
  }
  // Every title was found in sizes, so three different ones mean that each extract was linked
  // exactly once.
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(FirstLines(dir.Read("FRAGEN.DAX")), expectedFirstLines);
  // Topics beyond the linked extracts keep their titles but get the range 0 to 0.
  EXPECT_EQ(lines[3], "0   0    VIER");
  EXPECT_EQ(lines[4], "0   0    FUENF");
}

// An empty extract in the middle must not disturb its neighbours: ALGEBRA ends at 2, GEOMETRIE
// gets last 2 and first 0, and STOCHASTIK goes on at 3.
TEST(Fueger, AnEmptyExtractKeepsFirstZeroAndTheCountSoFar) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n2   2    GEOMETRIE\r\n3   3    STOCHASTIK\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1", "a2"});
  dir.Write("GEOMETRI.EXT", "");  // and no GEOMETRI.HLP
  WriteExtract(dir, "STOCHAST", {"s1"});
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, kLinkOnce);
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "2   1    ALGEBRA\r\n2   0    GEOMETRIE\r\n3   3    STOCHASTIK\r\n");
  EXPECT_EQ(FirstLines(dir.Read("FRAGEN.DAX")), (std::vector<std::string>{"Frage a1", "Frage a2", "Frage s1"}));
  // The test never wrote this file, so the run itself made the missing help file.
  EXPECT_TRUE(dir.Exists("GEOMETRI.HLP"));
}

// Two questions meet one full explanation and the start of a second. The bank's help file must
// still have one record per question, or later explanations would slip to the wrong questions.
TEST(Fueger, ShortHelpFileGivesBlankExplanations) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n");
  dir.Write("ALGEBRA.EXT", tooltest::QuestionFile({"a1", "a2"}));
  dir.Write("ALGEBRA.HLP", tooltest::HelpFile({"a1"}) + "Halb");
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, kLinkOnce);
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  // The second record keeps its four bytes "Halb" and is filled with 971 blanks up to the record
  // length of 975.
  EXPECT_EQ(dir.Read("HELP.DAX"), tooltest::HelpFile({"a1"}) + "Halb" + std::string(975 - 4, ' '));
}

// The second F1 links the same extracts again within one run, so the bank made by the first link
// becomes the backup.
TEST(Fueger, LinkingTwiceKeepsTheFirstLinkAsBackup) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1", "a2"});
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "F1\ntext x\nF1\ntext x\nEsc\n");
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(dir.Read("FRAGEN.DAX"), tooltest::QuestionFile({"a1", "a2"}));
  // After the first link the .ALT file held the installation's bank; finding a1 and a2 here shows
  // that the second link replaced that backup.
  EXPECT_EQ(dir.Read("FRAGEN.ALT"), tooltest::QuestionFile({"a1", "a2"}));
  EXPECT_EQ(dir.Read("HELP.ALT"), tooltest::HelpFile({"a1", "a2"}));
  // The range is counted afresh on each link. Carried on from the first one, it would end at 4.
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "2   1    ALGEBRA\r\n");
  EXPECT_TRUE(tooltest::KonfigRan(dir));
}

TEST(Fueger, LeftoversOfAnInterruptedRunAreNotLinked) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1"});
  // The tags alt1 and alt2 occur nowhere else, so a run that appended to these old work files
  // would show them in the new bank.
  dir.Write("copFRAGN.DAX", tooltest::QuestionFile({"alt1", "alt2"}));
  dir.Write("copHELP.DAX", tooltest::HelpFile({"alt1", "alt2"}));
  dir.Write("cophelp.hlp", "x");
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, kLinkOnce);
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(dir.Read("FRAGEN.DAX"), tooltest::QuestionFile({"a1"}));
  EXPECT_EQ(dir.Read("HELP.DAX"), tooltest::HelpFile({"a1"}));
  // The leftovers must be gone as well as ignored, or the next link would meet them again.
  EXPECT_FALSE(dir.Exists("copFRAGN.DAX") || dir.Exists("copHELP.DAX") || dir.Exists("cophelp.hlp"));
}

// One situation in which fueger must refuse to link. prepare works on a finished tool installation
// and is a plain function pointer, so its lambdas cannot capture; message need only be part of the
// row.
struct RefusedCase {
  const char* name;
  void (*prepare)(const TempDir&);
  std::string message;  // UTF-8, on row 23
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RefusedCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }


class FuegerRefused : public testing::TestWithParam<RefusedCase> {};

// The refusal has to come before the first write: the snapshot is taken after prepare and must be
// equal after the run, which rules out changed, removed and added files alike.
TEST_P(FuegerRefused, LeavesTheBankAsItIs) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  GetParam().prepare(dir);
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "F1\nsnapshot\ntext x\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  // Stops the test here, since screens 0 and 1 are indexed below.
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_NE(run.screens[0].Row(23).find(GetParam().message), std::string::npos) << run.screens[0].Row(23);
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_FALSE(dir.Exists("FRAGEN.ALT"));
  // The refusal returns to the main screen, and Esc then hands over.
  EXPECT_SCREEN_TEXT(run.screens[1], 23, 33, "▓");
  EXPECT_TRUE(tooltest::KonfigRan(dir));
}

INSTANTIATE_TEST_SUITE_P(
    Links, FuegerRefused,
    testing::Values(
        RefusedCase{"NoRecordInAnyExtract",
                    [](const TempDir& d) {
                      // Two topics and two extracts, so the titles name the files and both are
                      // found; what is missing is a single complete record.
                      d.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n2   2    GEOMETRIE\r\n");
                      d.Write("ALGEBRA.EXT", "");
                      d.Write("ALGEBRA.HLP", "");
                      // Four bytes are less than one question record and count as none.
                      d.Write("GEOMETRI.EXT", "kurz");
                      d.Write("GEOMETRI.HLP", "");
                    },
                    "DIE EXTRAHIERTEN DATEIEN ENTHALTEN KEINE DATENSÄTZE"},
        RefusedCase{"SeventeenExtracts",
                    [](const TempDir& d) {
                      // One more than the limit of 16. The longest stem, TEIL17, has six
                      // characters, so the length of a name cannot be the reason for the refusal.
                      for (int i = 1; i <= 17; ++i) {
                        d.Write("TEIL" + std::to_string(i) + ".EXT", tooltest::QuestionFile({"t"}));
                        d.Write("TEIL" + std::to_string(i) + ".HLP", tooltest::HelpFile({"t"}));
                      }
                    },
                    "MEHR ALS 16 EXTRAHIERTE DATEIEN"},
        RefusedCase{"ExtractNameLongerThanEightCharacters",
                    [](const TempDir& d) {
                      // Read as ZUSATZFR.EXT it would be linked empty (and
                      // that file made) while its own records were left out.
                      d.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n2   2    ZUSATZ\r\n");
                      // This extract could be linked, which shows that one bad name stops the
                      // whole link and not just its own part.
                      d.Write("ALGEBRA.EXT", tooltest::QuestionFile({"a1"}));
                      d.Write("ALGEBRA.HLP", tooltest::HelpFile({"a1"}));
                      d.Write("ZUSATZFRAGEN.EXT", tooltest::QuestionFile({"z1"}));
                      d.Write("ZUSATZFRAGEN.HLP", tooltest::HelpFile({"z1"}));
                    },
                    "NAME ZU LANG (HÖCHSTENS 8 ZEICHEN): 'ZUSATZFRAGEN.EXT'"},
        RefusedCase{"TopicWithoutItsExtract",
                    [](const TempDir& d) {
                      // As many extracts as topics, but GEOMETRI.EXT is not
                      // there (ZUSATZ.EXT belongs to no topic).
                      d.Write("THEMEN.DAX", "1   1    ALGEBRA\r\n2   2    GEOMETRIE\r\n");
                      d.Write("ALGEBRA.EXT", tooltest::QuestionFile({"a1"}));
                      d.Write("ALGEBRA.HLP", tooltest::HelpFile({"a1"}));
                      // Brings the number of extracts to two. With ALGEBRA.EXT alone the counts
                      // would differ, and the files would be taken in directory order instead of
                      // by title.
                      d.Write("ZUSATZ.EXT", tooltest::QuestionFile({"z1"}));
                    },
                    "DER EXTRAKT 'GEOMETRI.EXT' FEHLT - NICHTS GEÄNDERT !"},
        RefusedCase{"TitleWithAWildcard",
                    [](const TempDir& d) {
                      // "WER?" must not be taken as a pattern for WERX.EXT.
                      d.Write("THEMEN.DAX", "1   1    WER?\r\n");
                      // It holds a valid record, so the message about missing records shows that
                      // the title did not match it.
                      d.Write("WERX.EXT", tooltest::QuestionFile({"w1"}));
                    },
                    "KEINE DATENSÄTZE"},
        RefusedCase{"TitleThatLeavesTheDirectory",
                    [](const TempDir& d) {
                      d.Write("THEMEN.DAX", "1   1    ../AUSSEN\r\n");
                      // Makes one extract for one topic, so that the title is used as the name.
                      // With no extract at all fueger would end with a different message.
                      d.Write("ALGEBRA.EXT", "");
                    },
                    "KEINE DATENSÄTZE"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(Fueger, ATitleOutsideTheDirectoryCreatesNoFileThere) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("THEMEN.DAX", "1   1    ../sub/X\r\n");
  dir.Write("ALGEBRA.EXT", "");
  // The stem would be "../sub/X" (first 8 characters).
  RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "F1\ntext x\nEsc\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("sub")));
}

// In both cases fueger leaves by itself after the message: the script has no Esc, and konfig still
// has to be started.
TEST(Fueger, EndsWithMessagesWithoutTopicTableOrExtracts) {
  struct Case {
    bool withTable;
    int row, col;
    std::string message;
  };
  for (const Case& c : {Case{false, 23, 18, " Es wurde keine Themenauswahl installiert... "},
                        Case{true, 23, 20, " KEINE EXTRAHIERTEN DATEIEN VORHANDEN... "}}) {
    TempDir dir;
    tooltest::WriteToolInstallation(dir);
    if (!c.withTable) dir.Remove("THEMEN.DAX");
    // Even a run that links nothing clears this leftover away.
    dir.Write("cophelp.hlp", "x");
    auto before = Snapshot(dir);
    auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "F1\nsnapshot\ntext x\n");
    EXPECT_EQ(run.status, 0) << run.errorOutput;
    // Both messages are pure ASCII, so their size in bytes is also their width in cells.
    EXPECT_EQ(run.screens.at(0).Text(c.row, c.col, static_cast<int>(c.message.size())), c.message);
    EXPECT_EQ(run.screens.at(0).Attr(c.row, c.col), 79);
    EXPECT_TRUE(tooltest::KonfigRan(dir));
    EXPECT_FALSE(dir.Exists("cophelp.hlp"));
    // The leftover is the one file the run may remove, so it is taken out of the expectation; all
    // others must match.
    before.erase(std::remove_if(before.begin(), before.end(), [](auto& f) { return f.first == "cophelp.hlp"; }),
                 before.end());
    EXPECT_EQ(Snapshot(dir), before);
  }
}

TEST(Fueger, HintAndBack) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // The three snapshots are the main screen, the hint and the main screen again once a key has
  // dismissed the hint.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "snapshot\nF2\nsnapshot\ntext x\nsnapshot\nEsc\n");
  ASSERT_GE(run.screens.size(), 3u);
  EXPECT_SCREEN_TEXT(run.screens[1], 23, 32, " ABBRUCH MIT [ESC] ");
  EXPECT_EQ(run.screens[1].Attr(23, 32), 207);
  EXPECT_EQ(run.screens[2].text, run.screens[0].text);
  EXPECT_SCREEN_TEXT(run.screens[0], 1, 1, "▓");
  EXPECT_EQ(run.screens[0].Attr(1, 1), 0x1A);
}

// Tests the plan alone, without files: the first call has as many titles as extracts, the second
// has one title more.
TEST(FuegerPlan, TitlesNameTheExtractsOnlyWhenTheCountsMatch) {
  int count = 0;
  // Stems are the first eight characters of the titles without trailing blanks, so "GEOMETRIE   X"
  // gives GEOMETRI and "Kurz  " gives Kurz. The extract names A, B and C play no part, and the
  // title itself stays uncut.
  auto named = fueger::PlanLink({"ALGEBRA", "GEOMETRIE   X", "Kurz  "}, {"A.EXT       ", "B.EXT       ", "C.EXT       "},
                                count);
  ASSERT_EQ(count, 3);
  EXPECT_EQ(named[0].stem, "ALGEBRA");
  EXPECT_EQ(named[1].stem, "GEOMETRI");
  EXPECT_EQ(named[2].stem, "Kurz");
  EXPECT_EQ(named[1].topicTitle, "GEOMETRIE   X");
  // The extracts now supply stem and title, with the extension and the padding removed. The plan
  // still has an entry for each title, but only the first two count: DREI keeps its title and has
  // an empty stem.
  auto listed = fueger::PlanLink({"EINS", "ZWEI", "DREI"}, {"LANGNAME.EXT", "B.EXT       "}, count);
  ASSERT_EQ(count, 2);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].stem, "LANGNAME");
  EXPECT_EQ(listed[0].topicTitle, "LANGNAME");
  EXPECT_EQ(listed[1].topicTitle, "B");
  EXPECT_EQ(listed[2].topicTitle, "DREI");
  EXPECT_EQ(listed[2].stem, "");
}

}  // namespace

namespace {

TEST(Fueger, MoreQuestionsThanTheTopicTableCanNumberAreRefused) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMEN.DAX", "1   1    GROSS\r\n");
  // One record more than 9999, the largest number that fits the four columns the table has for the
  // last question.
  dir.Write("GROSS.EXT", tooltest::QuestionFile(std::vector<std::string>(10000, "q")));
  // An empty help file is no reason to refuse, since missing explanations are filled with blanks;
  // only the number of questions is left as the cause.
  dir.Write("GROSS.HLP", "");
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "fueger"), dir, "F1\nsnapshot\ntext x\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(run.screens[0].Contains("MEHR ALS 9999 DATENSÄTZE")) << run.screens[0].Row(23);
  // The records are counted before anything is written, so neither the bank nor the table has
  // changed.
  EXPECT_EQ(Snapshot(dir), before);
}

}  // namespace
