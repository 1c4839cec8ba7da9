// The import program: the check of every file, the new bank, the topic
// table, and the round trip with the export.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <filesystem>

#include "bank/exchange.h"
#include "services/cp437.h"
#include "tooltest.h"
#include "tools/wandler/wandler.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;
using tooltest::Snapshot;

// Export with ascii, then import with wandler, in dir.
void ExportAndImport(const TempDir& dir) {
  auto exported = RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nEnter\nEsc\n");
  ASSERT_EQ(exported.status, 0) << exported.errorOutput;
  dir.Remove("KONFIG.RAN");
  // The first Enter starts the import, the snapshot catches the screen with the closing message,
  // and the second Enter is the key that message waits for. That snapshot is screens[0] below.
  auto imported = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\nEnter\n");
  ASSERT_EQ(imported.status, 0) << imported.errorOutput;
  ASSERT_FALSE(imported.screens.empty());
  ASSERT_TRUE(imported.screens[0].Contains("FERTIG ! BELIEBIGE TASTE")) << imported.screens[0].Row(25);
  ASSERT_TRUE(tooltest::KonfigRan(dir));
}

// Keeps the three files in memory, sends them through export and import, and compares the results
// byte for byte. The directory must already hold a tool installation with a topic table that fits
// the bank, since the table is compared too.
void ExpectRoundTrip(const TempDir& dir) {
  const std::string fragen = dir.Read("FRAGEN.DAX"), help = dir.Read("HELP.DAX"), themen = dir.Read("THEMEN.DAX");
  ExportAndImport(dir);
  EXPECT_TRUE(dir.Read("FRAGEN.DAX") == fragen) << "FRAGEN.DAX differs";
  EXPECT_TRUE(dir.Read("HELP.DAX") == help) << "HELP.DAX differs";
  EXPECT_EQ(dir.Read("THEMEN.DAX"), themen);
  // The backup is the bank from before the import. In a round trip old and new bank are equal, so
  // both are held against the same string.
  EXPECT_TRUE(dir.Read("FRAGEN.ALT") == fragen);
  EXPECT_TRUE(dir.Read("HELP.ALT") == help);
  // The names under which the new bank is built must be gone once the swap is complete.
  EXPECT_FALSE(dir.Exists(wandler::kNewQuestionFile));
  EXPECT_FALSE(dir.Exists(wandler::kNewHelpFile));
}

TEST(WandlerRoundTrip, FixtureBankComesBackByteForByte) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  ExpectRoundTrip(dir);
}

TEST(WandlerRoundTrip, AwkwardFieldsComeBackByteForByte) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // Lines that look almost like control lines, blanks at both ends, umlauts
  // and box characters, full-width fields, a blank points field and " 3".
  testsupport::FixtureQuestion a;
  a.lines = {"*Stern am Anfang", " # nicht in Spalte 1", "!Ausruf", "Äpfel ß │ ░ ≤", std::string(78, 'x'), "",
             "   eingerückt   "_cp};
  a.questionLines = 2;
  a.answerLength = 12;
  a.solution = "Ohm sches Gesetz";
  a.points = " 3";
  a.help = {" *# nicht am Anfang der Zeile", std::string(65, 'h'), "Zeile mit Umlaut: Größe"_cp};
  testsupport::FixtureQuestion b = tooltest::TaggedQuestion("b");
  b.solution = std::string(27, '9');
  std::string fragen = testsupport::QuestionRecordBytes(a) + testsupport::QuestionRecordBytes(b);
  std::string help = testsupport::HelpRecordBytes(a) + testsupport::HelpRecordBytes(b);
  dir.Write("FRAGEN.DAX", fragen);
  dir.Write("HELP.DAX", help);
  // Each line holds the last record of a topic, its first record and its title. The two records a
  // and b thus form one topic each: record 1 is "Eins", record 2 is "Zwei". The import keeps
  // titles only when the number of files matches the number of lines, so this table has to fit the
  // export for the titles to come back.
  dir.Write("THEMEN.DAX", "1   1    Eins\r\n2   2    Zwei\r\n");
  ExpectRoundTrip(dir);
}

TEST(WandlerRoundTrip, DemoBankComesBackByteForByte) {
  namespace fs = std::filesystem;
  const fs::path demo = SAPIENTRON_DEMO_DIR;
  // All three files are needed, so the test is skipped as soon as one of them is missing.
  if (!fs::exists(demo / "FRAGEN.DAX") || !fs::exists(demo / "HELP.DAX") || !fs::exists(demo / "THEMEN.DAX"))
    GTEST_SKIP() << "no demo installation in " << demo;
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  // The tool installation has already put its own bank here, and copy_file fails on an existing
  // target unless told to overwrite. Working on copies keeps the import away from the demo
  // installation itself.
  for (const char* name : {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX"}) fs::copy_file(demo / name, dir.File(name),
                                                                                 fs::copy_options::overwrite_existing);
  ExpectRoundTrip(dir);
}

TEST(Wandler, OpeningScreenAndEscLeaveEverythingAsItWas) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a"}));
  auto before = Snapshot(dir);
  // The x typed before Esc must not start the import: THEMA1.ASC is there and would otherwise
  // replace the bank.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "snapshot\ntext x\nEsc\n");
  EXPECT_EQ(run.status, 0);
  const auto& s = run.screens.at(0);
  EXPECT_SCREEN_TEXT(s, 1, 28, " │ VON ASCII NACH DAX │ ");
  EXPECT_EQ(s.Attr(1, 28), 79);
  EXPECT_EQ(s.Attr(1, 1), 4);
  EXPECT_SCREEN_TEXT(s, 2, 1, "┌");
  EXPECT_SCREEN_TEXT(s, 24, 6, " LINKEN = [RETURN]                                 ABBRUCH = [ESC] ");
  EXPECT_SCREEN_TEXT(s, 21, 5, "┌");
  EXPECT_EQ(s.Attr(21, 5), 79);
  EXPECT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(Snapshot(dir), before);
}

TEST(Wandler, NoTopicFileChangesNothing) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  auto before = Snapshot(dir);
  // One Enter is the whole script: with nothing to import the program shows no message that needs
  // a key, clears the screen and goes on to konfig with status 0.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(run.Final().Row(1), std::string(80, ' '));
  EXPECT_EQ(Snapshot(dir), before);
}

// THEMA2.ASC is the missing one. The files are checked in order, so THEMA1.ASC is reported as good
// before the gap is found, and the bank must still be untouched by then. This stop ends with
// status 1 and does not start konfig.
TEST(Wandler, AGapInTheNumberingStopsWithTheNumberingMessage) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a", "b"}));
  dir.Write("THEMA3.ASC", tooltest::ExchangeFile({"c"}));
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(tooltest::KonfigRan(dir));
  const auto& s = run.screens.at(0);
  EXPECT_SCREEN_TEXT(s, 12, 10, " ACHTUNG ! DIE *.ASC DATEIEN SIND NICHT FORTLAUFEND NUMMERIERT... ");
  EXPECT_EQ(s.Attr(12, 10), 207);
  // THEMA1.ASC passed before THEMA2.ASC could not be read.
  EXPECT_SCREEN_TEXT(s, 4, 5, "STEUERZEICHEN - O.K.   'THEMA1.ASC' ENTHÄLT  2 DATENSÄTZE");
  // The key typed after the snapshot clears the message, so the final screen has a blank row where
  // it stood.
  EXPECT_EQ(run.Final().Row(12), std::string(80, ' '));
  EXPECT_EQ(Snapshot(dir), before);
}

// One topic table before the import and the table expected after it. Both are whole file contents
// with CR LF line ends.
struct TableCase {
  const char* name;
  std::string topics;
  std::string expected;
};
// GoogleTest finds this overload by the argument type and prints the case by its name instead of
// dumping its bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }


class WandlerTopicTable : public testing::TestWithParam<TableCase> {};

// The old ranges in the table are discarded and counted anew from the files. Three records in
// THEMA1.ASC give last 3, first 1; two more in THEMA2.ASC give last 5, first 4. Only the titles
// can survive from the old table.
TEST_P(WandlerTopicTable, TwoFilesOfThreeAndTwoRecords) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  const std::string oldBank = dir.Read("FRAGEN.DAX");
  dir.Write("THEMEN.DAX", GetParam().topics);
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a", "b", "c"}));
  dir.Write("THEMA2.ASC", tooltest::ExchangeFile({"d", "e"}));
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\nEnter\n");
  ASSERT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(tooltest::FirstLines(dir.Read("FRAGEN.DAX")),
            (std::vector<std::string>{"Frage a", "Frage b", "Frage c", "Frage d", "Frage e"}));
  EXPECT_EQ(dir.Read("HELP.DAX"), tooltest::HelpFile({"a", "b", "c", "d", "e"}));
  EXPECT_EQ(dir.Read("THEMEN.DAX"), GetParam().expected);
  EXPECT_TRUE(dir.Read("FRAGEN.ALT") == oldBank);
  const auto& s = run.screens.at(0);
  EXPECT_SCREEN_TEXT(s, 4, 5, "STEUERZEICHEN - O.K.   'THEMA1.ASC' ENTHÄLT  3 DATENSÄTZE");
  EXPECT_SCREEN_TEXT(s, 5, 5, "STEUERZEICHEN - O.K.   'THEMA2.ASC' ENTHÄLT  2 DATENSÄTZE");
  EXPECT_SCREEN_TEXT(s, 25, 11, "              FERTIG ! BELIEBIGE TASTE DRÜCKEN...           ");
  EXPECT_EQ(s.Attr(25, 11), 175);
  // The record number runs on across the files: the second record of THEMA2.ASC is shown as 5, not
  // as 2.
  EXPECT_SCREEN_TEXT(s, 21, 18, " BEARBEITET WIRD: 'THEMA2.ASC'   DATENSATZ: 5");
  EXPECT_TRUE(tooltest::KonfigRan(dir));
}

// Two table lines for two files keep their titles. Three lines for two files cannot be matched, so
// the titles become THEMA1 and THEMA2 and the third line disappears.
INSTANTIATE_TEST_SUITE_P(
    Tables, WandlerTopicTable,
    testing::Values(TableCase{"TwoLinesKeepTheirTitles", "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n",
                              "3   1    Erste Gruppe\r\n5   4    Zweite Gruppe\r\n"},
                    TableCase{"ThreeLinesAreRenamed", "10  1    Erste\r\n20  11   Zweite\r\n30  21   Dritte\r\n",
                              "3   1    THEMA1\r\n5   4    THEMA2\r\n"}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

// A record of the exchange text with its fourth parameter line removed.
std::string WithFourParameters(const std::string& text, int record) {
  auto lines = tooltest::CrLfLines(text);
  lines.erase(lines.begin() + (record - 1) * 42 + 23);
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

// The fault sits in the last record of the second file, so everything before it has passed when
// the import stops. The script has no key after Enter because this stop does not wait for one.
TEST(Wandler, FourParameterLinesStopTheImportAndChangeNothing) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  const std::string original = dir.Read("FRAGEN.DAX");
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a", "b", "c"}));
  dir.Write("THEMA2.ASC", WithFourParameters(tooltest::ExchangeFile({"d", "e"}), 2));
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(tooltest::KonfigRan(dir));
  // Record 2 of THEMA2.ASC: "#" on line 43, "**" on 62, four parameters on
  // 63..66, "*#" on 67.
  EXPECT_EQ(run.Final().Row(23), std::string(" ACHTUNG! ANZAHL DER SATZPARAMETER STIMMT NICHT. DATEI: THEMA2.ASC   ZEILE: 66") +
                                     "██");
  EXPECT_EQ(run.Final().Attr(23, 1), 159);
  // The stop gives the terminal back at once: the message stays readable there.
  EXPECT_NE(run.errorOutput.find("SATZPARAMETER STIMMT NICHT. DATEI: THEMA2.ASC   ZEILE: 66"), std::string::npos)
      << run.errorOutput;
  EXPECT_EQ(Snapshot(dir), before);

  // Repaired and imported again: the backup is still the bank from before.
  dir.Write("THEMA2.ASC", tooltest::ExchangeFile({"d", "e"}));
  auto again = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nEnter\n");
  ASSERT_EQ(again.status, 0) << again.errorOutput;
  // If the stopped run had already swapped the bank, the backup made by this second run would no
  // longer be the original.
  EXPECT_TRUE(dir.Read("FRAGEN.ALT") == original);
  EXPECT_EQ(tooltest::FirstLines(dir.Read("FRAGEN.DAX")).size(), 5u);
}

// Unlike a wrong parameter count, this rejection waits for a key, ends with status 0 and returns
// to konfig. The line in front of the first "#" is quoted in the message so that the user can find
// it.
TEST(Wandler, AFileThatDoesNotStartWithARecordIsRejected) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMA1.ASC", "Vorwort\r\n" + tooltest::ExchangeFile({"a"}));
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 0);
  const auto& s = run.screens.at(0);
  EXPECT_SCREEN_TEXT(s, 12, 5, "FEHLER ! DER DATENSATZANFANG IST NICHT KORREKT. PRÜFEN SIE BITTE DIE DATEI ");
  EXPECT_SCREEN_TEXT(s, 13, 5, "         'THEMA1.ASC' UND SETZEN DAS ZEICHEN '#' AN DIE 1.STELLE !");
  EXPECT_EQ(s.Attr(13, 5), 15);
  EXPECT_SCREEN_TEXT(s, 15, 5, "         ZEILE 1 LAUTET: 'Vorwort'█");
  EXPECT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(Snapshot(dir), before);
}

// The lines of an exchange text, changed by edit, joined again.
std::string Edited(const std::string& text, void (*edit)(std::vector<std::string>&)) {
  // The edit works on lines without their ends. Each line gets CR LF again afterwards, the last
  // one included, even when the edit has added or cut lines.
  auto lines = tooltest::CrLfLines(text);
  edit(lines);
  std::string out;
  for (auto& l : lines) out += l + "\r\n";
  return out;
}

// A damaged THEMA2.ASC and the message it must cause. The edit uses indexes from 0 while the
// message counts lines from 1, so l[2] is reported as ZEILE 3.
struct ControlCase {
  const char* name;
  void (*edit)(std::vector<std::string>&);  // on the two records of THEMA2.ASC
  std::string where;                         // row 24, from column 5
};
void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

class WandlerControlLines : public testing::TestWithParam<ControlCase> {};

TEST_P(WandlerControlLines, AreRejectedNamingTheLine) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a"}));
  dir.Write("THEMA2.ASC", Edited(tooltest::ExchangeFile({"b", "c"}), GetParam().edit));
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 0);
  const auto& s = run.screens.at(0);
  EXPECT_SCREEN_TEXT(s, 25, 5, " STEUERZEICHEN-FEHLER IN DATEI: 'THEMA2.ASC'          - TASTE DRÜCKEN - ");
  EXPECT_EQ(s.Attr(25, 5), 79);
  EXPECT_EQ(s.Attr(25, 59), 207);
  EXPECT_SCREEN_TEXT(s, 24, 5, GetParam().where);
  EXPECT_EQ(s.Attr(24, 5), 79);
  EXPECT_SCREEN_TEXT(s, 4, 5, "STEUERZEICHEN - O.K.   'THEMA1.ASC' ENTHÄLT  1 DATENSATZ");
  EXPECT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(Snapshot(dir), before);
}

// Record 1 is lines 1..42 ("**" on 20, "*#" on 26), record 2 lines 43..84.
INSTANTIATE_TEST_SUITE_P(
    Files, WandlerControlLines,
    testing::Values(
        ControlCase{"OneControlLineTooMany", [](std::vector<std::string>& l) { l.push_back("**"); },
                    " ZEILE 85: '**' GEFUNDEN, ERWARTET '#' (NACH '!#' IN ZEILE 84) "},
        ControlCase{"ParameterLineMissing", [](std::vector<std::string>& l) { l.erase(l.begin() + 61); },
                    " ZEILE 67: '*#' GEFUNDEN, ERWARTET '**' (NACH '#' IN ZEILE 43) "},
        ControlCase{"QuestionLineStartingWithAHash", [](std::vector<std::string>& l) { l[2] = "#5 ist falsch"; },
                    " ZEILE 3: '#' GEFUNDEN, ERWARTET '**' (NACH '#' IN ZEILE 1) "},
        ControlCase{"FileCutInsideARecord", [](std::vector<std::string>& l) { l.resize(72); },
                    " DATEIENDE NACH ZEILE 72: ERWARTET '!#' (NACH '*#' IN ZEILE 68) "},
        ControlCase{"CtrlZInAnExplanation", [](std::vector<std::string>& l) { l[29] = "Pfeil \x1a nach rechts"; },
                    " ZEILE 30: ZEICHEN 26 (STRG+Z) BEENDET DIE DATEI, ERWARTET '!#' "}),
    [](const testing::TestParamInfo<ControlCase>& info) { return std::string(info.param.name); });

// The missing table is no error: the bank is swapped all the same, the user gets a notice, and the
// status is 0.
TEST(Wandler, WithoutTopicTableTheNewBankStaysAndNoTableIsMade) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  dir.Remove("THEMEN.DAX");
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile({"a", "b"}));
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_SCREEN_TEXT(run.screens.at(0), 23, 18, " Es wurde keine Themenauswahl installiert... ");
  EXPECT_EQ(tooltest::FirstLines(dir.Read("FRAGEN.DAX")), (std::vector<std::string>{"Frage a", "Frage b"}));
  EXPECT_FALSE(dir.Exists("THEMEN.DAX"));
  EXPECT_TRUE(tooltest::KonfigRan(dir));
}

}  // namespace

namespace {

// wandler has its own line splitter and file check beside those of the bank code. Both must agree
// on CR LF, a lone CR, a lone LF, mixtures of them, character 26, and texts that are empty or lack
// a final line end. The expected values come from the bank functions, so a change on one side
// alone fails here.
TEST(WandlerLines, SplitAsTheBankReadingRulesSplit) {
  for (std::string text : {std::string("a\r\nb\r\n"), std::string("a\rb\rc"), std::string("a\nb\n\nc"),
                           std::string("a\r\n\r\nb"), std::string("a\n\rb\r\r\n"), std::string("x\x1a" "y\r\nz"),
                           std::string(""), std::string("\r\n"), std::string("#\r\n**\r\n*#\r\n!#")}) {
    std::vector<std::string> lines;
    wandler::LineCursor cursor(text);
    std::string_view line;
    while (cursor.Next(line)) lines.emplace_back(line);
    EXPECT_EQ(lines, bank::ExchangeLines(text)) << testing::PrintToString(text);
    bank::FileCheck mine = wandler::CheckExchangeText(text), theirs = bank::CheckExchangeFile(text);
    EXPECT_EQ(mine.result, theirs.result);
    EXPECT_EQ(mine.records(), theirs.records());
  }
}

}  // namespace

namespace {

TEST(Wandler, MoreQuestionsThanTheTopicTableCanNumberChangeNothing) {
  TempDir dir;
  tooltest::WriteToolInstallation(dir);
  std::string text;
  // The shortest record the check accepts: no text lines at all, just the control lines and five
  // parameters. 10000 of them are one more than the limit of 9999.
  for (int i = 0; i < 10000; ++i) text += "#\r\n**\r\n1\r\n1\r\n1\r\n1\r\n1\r\n*#\r\n!#\r\n";
  dir.Write("THEMA1.ASC", text);
  auto before = Snapshot(dir);
  auto run = RunScripted(testsupport::ProgramCopy(dir, "wandler"), dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(run.screens[0].Contains("MEHR ALS 9999 DATENSÄTZE")) << run.screens[0].Row(23);
  EXPECT_TRUE(tooltest::KonfigRan(dir));
  EXPECT_EQ(Snapshot(dir), before);
}

}  // namespace

namespace {

// The program directory on a file system of its own of 1 MB (a tmpfs; needs
// the right to mount), unmounted again at the end.
class SmallFileSystem {
 public:
  // The mount covers whatever the directory held before, so the object must be made before the
  // installation is written. Declared after the TempDir, it is destroyed first, and the directory
  // is unmounted before the TempDir itself goes.
  explicit SmallFileSystem(const TempDir& dir) : path_(dir.Path()) {
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=1m") == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree at once, even if a process still has a file open
    // there; a plain unmount would fail as busy.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  // Fills the file system up to keep bytes.
  void FillUpTo(const TempDir& dir, std::size_t keep) const {
    struct statvfs fs;
    ASSERT_EQ(::statvfs(path_.c_str(), &fs), 0);
    const std::size_t free = static_cast<std::size_t>(fs.f_bavail) * fs.f_bsize;
    // Both values are unsigned: with less free than keep, the subtraction below would wrap round
    // to a huge size.
    ASSERT_GT(free, keep);
    dir.Write("FUELLER.DAT", std::string(free - keep, 'x'));
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

TEST(Wandler, AFullDiskIsReportedAndTheBankStays) {
  TempDir dir;
  SmallFileSystem small(dir);
  if (!small.Mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  tooltest::WriteToolInstallation(dir);
  // 60 records: the new FRAGEN.DAX alone needs 86 kB, there are 48 kB left
  // (room for the screens of the run).
  dir.Write("THEMA1.ASC", tooltest::ExchangeFile(std::vector<std::string>(60, "n")));
  // Comes after the installation and the input, since anything written later would eat into the 48
  // kB. The snapshot follows it, so the filler file is part of the comparison as well.
  small.FillUpTo(dir, 48 * 1024);
  auto before = Snapshot(dir);
  auto run = RunScripted("wandler", dir, "Enter\nsnapshot\ntext x\n");
  EXPECT_EQ(run.status, 1);
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  const auto& s = run.screens[0];
  EXPECT_SCREEN_TEXT(s, 12, 10, " ACHTUNG ! DER DATENTRÄGER IST VOLL - DIE NEUE FRAGENBANK FEHLT. ");
  EXPECT_SCREEN_TEXT(s, 13, 10, " DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. ");
  EXPECT_EQ(s.Attr(12, 10), 207);
  // And on the terminal after the program.
  EXPECT_NE(run.errorOutput.find("WANDLER: Datenträger voll. ACHTUNG ! DER DATENTRÄGER IST VOLL"), std::string::npos)
      << run.errorOutput;
  // Also shows that no half-written new bank file is left behind on the full disk.
  EXPECT_EQ(Snapshot(dir), before);
  EXPECT_FALSE(tooltest::KonfigRan(dir));
}

}  // namespace
