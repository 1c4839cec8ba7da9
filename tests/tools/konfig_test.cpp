// konfig: its menu starts the programs, and text files are edited in the
// user's editor as UTF-8 and come back as CP437 with CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "services/cp437.h"
#include "tools/konfig/edittext.h"
#include "tools/konfig/konfig.h"
#include "tooltest.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;

// Puts a shell script in the place of a program or an editor. Writing the file does not make it
// executable, so the mode is set afterwards; without that it could not be started.
void WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(dir.File(name).c_str(), 0755);
}

// The snapshot after Enter can only be taken if konfig is still running once the trainer has
// ended, unlike with the tools in the next test.
TEST(Konfig, TheTrainerRunsAsChildAndTheMenuComesBack) {
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  // Records the number of arguments, which must be 0, in the current directory; finding it in dir
  // also shows where the trainer was started.
  WriteScript(dir, "sapi_5a", "echo \"$#\" > TRAINER.RAN\n");
  // The trainer is the first entry and is selected from the start, so Enter needs no Down before
  // it.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Enter\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(dir.Read("TRAINER.RAN"), "0\n");
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_TRUE(run.screens[0].Contains("TRAINER SAPIENTRON"));
}

// No Esc follows Enter here: konfig does not come back to its menu after one of these tools, and
// the exit status is that of the script.
TEST(Konfig, ToolsReplaceKonfig) {
  struct Case {
    int entry;
    const char* program;
  };
  for (const Case& c : {Case{2, "klausur"}, Case{3, "ascii"}, Case{4, "wandler"}, Case{5, "fueger"}}) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    WriteScript(dir, c.program, "echo \"$#\" > TOOL.RAN\n");
    std::string keys;
    // Entry 1 is selected at the start, so entry n takes n - 1 steps: one Down for klausur, four
    // for fueger.
    for (int i = 1; i < c.entry; ++i) keys += "Down\n";
    auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, keys + "Enter\n");
    EXPECT_EQ(run.status, 0) << c.program << run.errorOutput;
    EXPECT_EQ(dir.Read("TOOL.RAN"), "0\n") << c.program;
  }
}

TEST(Konfig, AMissingProgramIsReportedAndTheMenuStays) {
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  // A konfig of its own in the directory: no fueger here or beside it.
  std::filesystem::copy_file(testsupport::BinDir() + "/konfig", dir.File("konfig"));
  // Four steps down lead to entry 5, fueger. The first snapshot shows the message, "text x"
  // dismisses it, and the second must show the menu without it.
  auto run = RunScripted(dir.File("konfig"), dir, "Down\nDown\nDown\nDown\nEnter\nsnapshot\ntext x\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_NE(run.screens[0].Row(23).find("PROGRAMM 'fueger' NICHT VORHANDEN"), std::string::npos)
      << run.screens[0].Row(23);
  EXPECT_TRUE(run.screens[1].Contains("SAPIENTRON - KONFIGURATION"));
  EXPECT_FALSE(run.screens[1].Contains("NICHT VORHANDEN"));
}

// One full round through the editor. VISUAL is set but empty, so EDITOR has to be the one that is
// used. The script first counts the lines with a carriage return, then changes one title and
// appends a line.
TEST(Konfig, EditsATextFileInUtf8AndKeepsCp437WithCrLf) {
  TempDir dir;
  dir.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n");
  dir.Write("PRINTER.DAX", "M\r\n");
  // The editor sees UTF-8 with LF line ends; it changes a title into one with
  // umlauts and adds a line.
  WriteScript(dir, "editor",
              "grep -c \"$(printf '\\r')\" \"$1\" > EDITOR.CR\n"
              "sed -i 's/Erste Gruppe/Größe und Maß/' \"$1\"\n"
              "printf '30  21   Dritte\\n' >> \"$1\"\n");
  // Entry 6 (text files), then THEMEN.DAX (second entry), then back and end.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\nEsc\nEsc\n", "22.12.2026 09:00:00",
                         {{"VISUAL", ""}, {"EDITOR", dir.File("editor")}});
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  // The umlauts are stored as CP437 bytes again, and the appended line, written with a bare LF,
  // ends in CR LF like the others.
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "10  1    Größe und Maß\r\n20  11   Zweite Gruppe\r\n30  21   Dritte\r\n"_cp);
  // No line of the copy given to the editor had a carriage return.
  EXPECT_EQ(dir.Read("EDITOR.CR"), "0\n");
  // Only the chosen file is written back.
  EXPECT_EQ(dir.Read("PRINTER.DAX"), "M\r\n");
}

TEST(Konfig, OffersTheTextsAndTheExportedTopicFiles) {
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("INFO.TXT", "x\r\n");
  dir.Write("THEMA2.ASC", "#\r\n");
  dir.Write("THEMA1.ASC", "#\r\n");
  // Five steps down open the list of text files. The first Esc leaves the list, the second leaves
  // konfig.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Down\nDown\nDown\nDown\nDown\nEnter\nsnapshot\nEsc\nEsc\n");
  ASSERT_GE(run.screens.size(), 1u);
  const auto& s = run.screens[0];
  // Only the presence of the names is checked, not their order, although kEditThemen relies on
  // THEMEN.DAX being the second entry.
  for (const char* name : {"SATZ.DAX", "PRINTER.DAX", "INFO.TXT", "THEMA1.ASC", "THEMA2.ASC"})
    EXPECT_TRUE(s.Contains(name)) << name;
}

// Keys to the text-file list, then THEMEN.DAX (its second entry).
const char* const kEditThemen = "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\n";
const std::string kThemen = "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n";

TEST(Konfig, AnEditThatCannotBeKeptIsOfferedAgainOrDiscarded) {
  // One way in which an edit can fail. The snippet in editor runs after a common start that has
  // put the path of the copy into $f.
  struct Case {
    const char* name;
    std::string editor;  // appends to the copy $f
    std::string why;     // on row 22
    std::string place;   // on row 21, for a refusal
  };
  const std::string refused = "CODEPAGE 437 KANN 1 STELLE NICHT AUFNEHMEN - NICHTS GESPEICHERT";
  // The snippets write the characters as octal UTF-8 bytes, since a portable shell printf knows no
  // Unicode escapes: \342\202\254 is the euro sign, \342\206\222 the arrow, \342\200\223 the en
  // dash.
  const std::vector<Case> cases = {
      {"NoCp437Form", "printf '\\342\\202\\254 Euro\\n' >> \"$f\"\n", refused,
       "ZEILE 3: EURO-ZEICHEN FEHLT IN CP437 - STATT DESSEN: EUR"},
      {"ArrowIsTheEndOfFile", "printf 'a \\342\\206\\222 b\\n' >> \"$f\"\n", refused,
       "ZEILE 3: ZEICHEN '→' (U+2192) WIRD BYTE 26 = DATEIENDE - STATT DESSEN: ->"},
      {"CrInsideALine", "printf 'a\\rb\\n' >> \"$f\"\n", refused,
       "ZEILE 3: ZEICHEN '♪' (U+000D) WIRD BYTE 13 = ZEILENENDE"},
      // Both at once: the count on row 22, the last of the list above it.
      {"SeveralAtOnce", "printf '\\342\\202\\254 \\342\\200\\223\\n' >> \"$f\"\n",
       "CODEPAGE 437 KANN 2 STELLEN NICHT AUFNEHMEN - NICHTS GESPEICHERT",
       "ZEILE 3: HALBGEVIERTSTRICH FEHLT IN CP437 - STATT DESSEN: -"},
      {"EditorFails", "echo x >> \"$f\"; exit 1\n", "DER EDITOR MELDET EINEN FEHLER", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write("THEMEN.DAX", kThemen);
    // The editor records the copy it was given and how often it ran.
    WriteScript(dir, "editor", "for f; do :; done; echo \"$f\" > COPY.PATH; echo run >> EDITOR.RUNS\n" + c.editor);
    // VISUAL is a command with an argument, so it has to be split, and the copy comes last; the
    // script's empty loop leaves that last argument in $f. Of the two answers typed, x must be
    // ignored and N discards the edit.
    auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, std::string(kEditThemen) + "snapshot\ntext x\ntext N\nsnapshot\nEsc\nEsc\n",
                           "22.12.2026 09:00:00", {{"VISUAL", dir.File("editor") + " --wait"}});
    EXPECT_EQ(run.status, 0) << run.errorOutput;
    ASSERT_GE(run.screens.size(), 2u);
    // Why, and the choice; any other key than J or N is not an answer.
    EXPECT_TRUE(run.screens[0].Row(22).starts_with(" " + c.why)) << run.screens[0].Row(22);
    // A failing editor gives no place to name, because its copy is not judged character by
    // character.
    if (!c.place.empty()) {
      EXPECT_TRUE(run.screens[0].Row(21).starts_with(" " + c.place)) << run.screens[0].Row(21);
    }
    EXPECT_NE(run.screens[0].Row(23).find("J = NOCHMALS BEARBEITEN   N = ÄNDERUNG VERWERFEN"), std::string::npos);
    // N: the file stays as it was, the copy is gone, the list is back.
    EXPECT_EQ(dir.Read("THEMEN.DAX"), kThemen);
    // A single run: the key x did not start the editor again.
    EXPECT_EQ(dir.Read("EDITOR.RUNS"), "run\n");
    std::string copy = dir.Read("COPY.PATH");
    // Also guards the next line, where size() - 1 would wrap around for an empty string.
    ASSERT_FALSE(copy.empty());
    // The path was written with echo, so its final line feed is cut off before the lookup.
    EXPECT_FALSE(std::filesystem::exists(copy.substr(0, copy.size() - 1)));
    EXPECT_TRUE(run.screens[1].Contains("TEXTDATEI BEARBEITEN"));
    EXPECT_FALSE(run.screens[1].Contains("NOCHMALS"));
  }
}

// The same script acts as two different edits, told apart by the marker EDITOR.RAN: the first adds
// the arrow that is refused, the second replaces it with "->" and counts the lines containing
// Dritte.
TEST(Konfig, EditingAgainStartsFromTheRefusedCopy) {
  TempDir dir;
  dir.Write("THEMEN.DAX", kThemen);
  // The first run adds a topic with an arrow in its title; the second finds
  // that line in its copy and writes the arrow another way.
  WriteScript(dir, "editor",
              "for f; do :; done\n"
              "if [ -e EDITOR.RAN ]; then sed -i 's/\\xe2\\x86\\x92/->/' \"$f\"; grep -c Dritte \"$f\" > SECOND.SAW\n"
              "else touch EDITOR.RAN; printf '30  21   A \\342\\206\\222 Dritte\\n' >> \"$f\"; fi\n");
  // The lower-case j must be taken as the answer J.
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, std::string(kEditThemen) + "snapshot\ntext j\nsnapshot\nEsc\nEsc\n",
                         "22.12.2026 09:00:00", {{"VISUAL", dir.File("editor")}});
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_NE(run.screens[0].Row(21).find("ZEILE 3: ZEICHEN '→'"), std::string::npos) << run.screens[0].Row(21);
  // A fresh copy of THEMEN.DAX would have no such line and give 0; the 1 shows that the refused
  // text was offered again.
  EXPECT_EQ(dir.Read("SECOND.SAW"), "1\n");
  EXPECT_EQ(dir.Read("THEMEN.DAX"), kThemen + "30  21   A -> Dritte\r\n");
  EXPECT_FALSE(run.screens[1].Contains("NOCHMALS"));
}

TEST(Konfig, AFileThatCannotBeReadIsNotReplacedByTheEdit) {
  TempDir dir;
  // The user konfig runs as needs to be able to write in the directory. Otherwise the file would
  // survive merely because nothing could replace it, and the test would prove nothing.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  dir.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n");
  // Closes the file to its owner too, which is enough when the tests run as an ordinary user.
  ASSERT_EQ(::chmod(dir.File("THEMEN.DAX").c_str(), 0), 0);
  WriteScript(dir, "editor", "echo edited >> \"$1\"\n");
  // Run as a user the file is closed to (the superuser reads any file).
  std::string program = testsupport::BinDir() + "/konfig";
  if (::getuid() == 0) {
    // Drops to user and group 65534 and clears the extra groups, so that no leftover membership
    // opens the file; exec keeps konfig as the process whose status is reported.
    WriteScript(dir, "unprivileged", "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + program + "\n");
    program = dir.File("unprivileged");
  }
  auto run = RunScripted(program, dir, "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\nsnapshot\ntext x\nEsc\nEsc\n",
                         "22.12.2026 09:00:00", {{"VISUAL", dir.File("editor")}});
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  // The mode has to be restored before the next line, or the test itself could not read the file.
  ASSERT_EQ(::chmod(dir.File("THEMEN.DAX").c_str(), 0644), 0);
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "10  1    Erste Gruppe\r\n");
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_NE(run.screens[0].Row(23).find("DATEI NICHT LESBAR"), std::string::npos) << run.screens[0].Row(23);
}

// konfig run in dir with command-line arguments: its exit status and what
// it wrote to standard output and error.
struct CommandRun {
  int status = -1;
  std::string out, err;
};
// Runs konfig directly, without a key script, in a child process whose current directory is dir.
// Its output goes to two files there, which are read and then removed, so that FilesOf sees only
// what the test and konfig left.
CommandRun RunKonfigCommand(const TempDir& dir, const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // _exit skips the exit handlers and stream buffers the child inherited from the test process.
    // The codes 126 and 127 lie apart from the 0, 1 and 2 that the tests expect of konfig.
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
    // Must come after chdir, because the relative names are to be created in dir.
    if (!std::freopen(".out", "w", stdout) || !std::freopen(".err", "w", stderr)) ::_exit(126);
    std::string program = testsupport::BinDir() + "/konfig";
    std::vector<char*> argv = {program.data()};
    // execv takes pointers to non-const characters but does not change the strings; args and
    // program stay alive until the call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as 128, which no test accepts.
  CommandRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128, dir.Read(".out"), dir.Read(".err")};
  dir.Remove(".out");
  dir.Remove(".err");
  return run;
}

// Sorted, because the order of a directory iterator is unspecified. Names beginning with a dot are
// included, so a temporary file left behind would show.
std::vector<std::string> FilesOf(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Both directions are needed to show that nothing is lost: the signs for low bytes, such as § and
// the arrows, have to come back as the same bytes, and the blank after "# 1" must survive.
TEST(KonfigCommand, ConvertsToUtf8AndBackWithTheGlyphsOfTheLowBytes) {
  TempDir dir;
  // The characters another converter's table lacks, among ordinary ones.
  const std::string original = "# 1 \r\n§ 3 ¶ 2 • Punkt ↑ ↓ ← ☺\r\nMaß ╔═╗ Ω\r\n"_cp;
  dir.Write("THEMA1.ASC", original);
  auto there = RunKonfigCommand(dir, {"--nach-utf8", "THEMA1.ASC", "THEMA1.UTF"});
  EXPECT_EQ(there.status, 0) << there.err;
  EXPECT_EQ(dir.Read("THEMA1.UTF"), "# 1 \n§ 3 ¶ 2 • Punkt ↑ ↓ ← ☺\nMaß ╔═╗ Ω\n");
  EXPECT_EQ(dir.Read("THEMA1.ASC"), original);
  EXPECT_NE(there.out.find("THEMA1.ASC -> THEMA1.UTF"), std::string::npos) << there.out;
  // With the original gone, the comparison at the end can only succeed on what the way back has
  // written.
  dir.Remove("THEMA1.ASC");
  auto back = RunKonfigCommand(dir, {"--nach-cp437", "THEMA1.UTF", "THEMA1.ASC"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(dir.Read("THEMA1.ASC"), original);
}

TEST(KonfigCommand, ARefusalNamesTheLineAndLeavesTheTargetWhole) {
  struct Case {
    const char* what;
    std::string utf8;
    std::string message;
  };
  // The last text has a single byte E1, which is ß in code page 437 but in UTF-8 begins a sequence
  // that the line feed then breaks off.
  const std::vector<Case> cases = {
      {"no CP437 form", "# 1 \nZeile zwei\n5 €\n", "ZEILE 3: € (EURO-ZEICHEN) FEHLT IN CP437 - STATT DESSEN: EUR"},
      {"the end-of-file byte", "# 1 \na → b\n",
       "ZEILE 2: ZEICHEN '→' (U+2192) WIRD BYTE 26 = DATEIENDE - STATT DESSEN: ->"},
      {"already code page 437", "# 1 \nMa\xE1\n", "ZEILE 2: KEIN GÜLTIGES UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // With 3002 bytes the old target is far longer than any of the new texts, so a target cut
    // short or partly overwritten could not pass for it.
    const std::string old = std::string(3000, 'x') + "\r\n";
    dir.Write("THEMA1.ASC", old);
    dir.Write("THEMA1.UTF", c.utf8);
    auto run = RunKonfigCommand(dir, {"--nach-cp437", "THEMA1.UTF", "THEMA1.ASC"});
    EXPECT_EQ(run.status, 1);
    // The line breaks are part of the expectation: first the count and the target, then each place
    // indented on a line of its own.
    EXPECT_NE(run.err.find("THEMA1.UTF: CODEPAGE 437 KANN 1 STELLE NICHT AUFNEHMEN - THEMA1.ASC nicht geschrieben\n  " +
                           c.message + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(dir.Read("THEMA1.ASC"), old);
    // No temporary file may remain beside source and target either.
    EXPECT_EQ(FilesOf(dir), (std::vector<std::string>{"THEMA1.ASC", "THEMA1.UTF"}));
  }
}

TEST(KonfigCommand, WrongArgumentsAndMissingFilesWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 stands for a wrong command line (too few names, too many, an unknown option), status
  // 1 for a correct one whose source does not exist.
  const std::vector<Case> cases = {
      {{"--nach-utf8", "THEMA1.ASC"}, 2},
      {{"--nach-utf8", "THEMA1.ASC", "A.UTF", "B.UTF"}, 2},
      {{"--nach-latin1", "THEMA1.ASC", "A.UTF"}, 2},
      {{"--nach-utf8", "FEHLT.ASC", "A.UTF"}, 1},
  };
  for (const Case& c : cases) {
    // Three cases share the same option, so the number of arguments is added to tell them apart.
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    TempDir dir;
    dir.Write("THEMA1.ASC", "# 1 \r\n");
    auto run = RunKonfigCommand(dir, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(FilesOf(dir), (std::vector<std::string>{"THEMA1.ASC"}));
  }
}

// Each pair is checked in both directions. "x" must not gain a line end, and the text with a NUL
// byte is built with its length, because a plain literal would end at that byte.
TEST(KonfigText, ConversionForTheEditorAndBack) {
  struct Case {
    std::string cp437, utf8;
  };
  // The glyphs of bytes 1..31 (§ 21, ¶ 20, • 7, ↑ 24, ↓ 25, ← 27, ☺ 1,
  // ○ 9) have their pictures in the editor and come back as the same bytes.
  for (const Case& c : {Case{"a\r\nb\r\n", "a\nb\n"}, Case{"Maß\r\n"_cp, "Maß\n"}, Case{"x", "x"},
                        Case{"╔═╗\r\n"_cp, "╔═╗\n"}, Case{"§ ¶ • ↑ ↓ ← ☺ ○\r\n"_cp, "§ ¶ • ↑ ↓ ← ☺ ○\n"},
                        Case{std::string("a\0b", 3), std::string("a\0b", 3)}}) {
    EXPECT_EQ(konfig::ForEditing(c.cp437), c.utf8);
    auto back = konfig::FromEditing(c.utf8);
    EXPECT_FALSE(back.Refused()) << c.utf8;
    EXPECT_EQ(back.cp437, c.cp437);
  }
  // Line ends of another editor become CR LF.
  EXPECT_EQ(konfig::FromEditing("a\r\nb\nc").cp437, "a\r\nb\r\nc");
  // What the readers would take for an end or a line end shows as its
  // glyph, so the way back refuses it.
  EXPECT_EQ(konfig::ForEditing("a\x1a\r\nb\rc\r\n"), "a→\nb♪c\n");
}

// Each text has exactly one fault, and the cases are chosen so that kind, line and character can
// be told apart. The same character U+FFFD appears twice: as a real character it merely has no
// CP437 form, while for a broken byte it stands in under kNotUtf8.
TEST(KonfigText, TheWayBackRefusesWhatTheFileCannotHold) {
  using konfig::Refusal;
  struct Case {
    std::string utf8;
    Refusal refusal;
    int line;
    char32_t character;
    std::string text;  // UTF-8 of the CP437 message
  };
  // Several characters can end as the same byte: the arrow and U+001A both become 26, so both are
  // refused, but only the arrow has a replacement to suggest.
  const std::vector<Case> cases = {
      {"a\nb\nc €\n", Refusal::kNoCp437Form, 3, 0x20AC,
       "ZEILE 3: EURO-ZEICHEN FEHLT IN CP437 - STATT DESSEN: EUR"},
      {"a\n\xEF\xBF\xBD\n", Refusal::kNoCp437Form, 2, 0xFFFD, "ZEILE 2: ERSATZZEICHEN FEHLT IN CP437"},
      {"a 😀\n", Refusal::kNoCp437Form, 1, 0x1F600, "ZEILE 1: ZEICHEN U+1F600 FEHLT IN CP437"},
      {"a\nMa\xDF\n", Refusal::kNotUtf8, 2, 0xFFFD, "ZEILE 2: KEIN GÜLTIGES UTF-8"},
      {"x → y\n", Refusal::kEndOfFile, 1, 0x2192,
       "ZEILE 1: ZEICHEN '→' (U+2192) WIRD BYTE 26 = DATEIENDE - STATT DESSEN: ->"},
      {"a\nb\x1a", Refusal::kEndOfFile, 2, 0x1A, "ZEILE 2: ZEICHEN '→' (U+001A) WIRD BYTE 26 = DATEIENDE"},
      {"a\rb\n", Refusal::kLineEnd, 1, 0x0D, "ZEILE 1: ZEICHEN '♪' (U+000D) WIRD BYTE 13 = ZEILENENDE"},
      {"a\n\nc ♪\n", Refusal::kLineEnd, 3, 0x266A, "ZEILE 3: ZEICHEN '♪' (U+266A) WIRD BYTE 13 = ZEILENENDE"},
      {"◙\n", Refusal::kLineEnd, 1, 0x25D9, "ZEILE 1: ZEICHEN '◙' (U+25D9) WIRD BYTE 10 = ZEILENENDE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto back = konfig::FromEditing(c.utf8);
    // Stops the case here if the list is empty, before faults[0] is used.
    ASSERT_EQ(back.faults.size(), 1u);
    EXPECT_EQ(back.faults[0].refusal, c.refusal);
    EXPECT_EQ(back.faults[0].line, c.line);
    EXPECT_EQ(back.faults[0].character, c.character);
    // The message is made for the screen and is in CP437, so it is converted before it is compared
    // with the UTF-8 of the source.
    EXPECT_EQ(services::Cp437ToUtf8(konfig::FaultText(back.faults[0], konfig::Shown::kScreen), true), c.text);
    // A refusal leaves no partial text that a caller could write to the file.
    EXPECT_EQ(back.cp437, "");
  }
}

// Every place at once, in file order, each character of a line once; the
// list stops at 20 and counts the rest.
TEST(KonfigText, ARefusalListsEveryPlaceAtOnce) {
  using konfig::Shown;
  auto back = konfig::FromEditing("Preis 5 € – 7 €\nok\n„Zitat“ und €\n");
  EXPECT_EQ(services::Cp437ToUtf8(konfig::RefusalText(back), true), "CODEPAGE 437 KANN 5 STELLEN NICHT AUFNEHMEN");
  EXPECT_EQ(konfig::RefusalLines(back, Shown::kTerminal),
            (std::vector<std::string>{"ZEILE 1: € (EURO-ZEICHEN) FEHLT IN CP437 - STATT DESSEN: EUR",
                                      "ZEILE 1: – (HALBGEVIERTSTRICH) FEHLT IN CP437 - STATT DESSEN: -",
                                      "ZEILE 3: „ (ANFÜHRUNGSZEICHEN UNTEN) FEHLT IN CP437 - STATT DESSEN: \"",
                                      "ZEILE 3: “ (ANFÜHRUNGSZEICHEN OBEN) FEHLT IN CP437 - STATT DESSEN: \"",
                                      "ZEILE 3: € (EURO-ZEICHEN) FEHLT IN CP437 - STATT DESSEN: EUR"}));
  std::vector<std::string> screen;
  // The screen version is in CP437 and cannot show a character that code page lacks, so it gives
  // the name alone where the terminal version also prints the sign.
  for (const std::string& line : konfig::RefusalLines(back, Shown::kScreen)) screen.push_back(services::Cp437ToUtf8(line, true));
  EXPECT_EQ(screen[1], "ZEILE 1: HALBGEVIERTSTRICH FEHLT IN CP437 - STATT DESSEN: -");

  // Each character the table names, with its replacement, fits a line of
  // the screen behind a line number of five digits.
  for (const char* batch : {"€–—−‐‑\u00AD„“”‚‘’´‹›…×‰³", "©®™\u2009\u202F\u200B\uFEFF\uFFFD→"}) {
    auto named = konfig::FromEditing(std::string(99999 - 1, '\n') + batch);
    // The batches are short enough for the list, so every character in them is checked below and
    // none is merely counted.
    EXPECT_EQ(named.moreFaults, 0);
    for (const std::string& line : konfig::RefusalLines(named, Shown::kScreen)) {
      // The lines are in CP437, one byte for each cell, so the size is the width on the screen.
      EXPECT_LE(line.size(), 78u) << services::Cp437ToUtf8(line, true);
      // A character without a name would appear as "ZEICHEN U+..."; one added to a batch without
      // an entry in the table fails here.
      EXPECT_EQ(line.find("ZEICHEN U+"), std::string::npos) << services::Cp437ToUtf8(line, true);  // named
    }
  }

  std::string many;
  for (int i = 0; i < 25; ++i) many += "€\n";
  auto manyBack = konfig::FromEditing(many);
  ASSERT_EQ(manyBack.faults.size(), konfig::kListedFaults);
  EXPECT_EQ(manyBack.moreFaults, 5);
  EXPECT_EQ(manyBack.faults.back().line, 20);
  // The count of unlisted places follows the listed ones as a line of its own.
  EXPECT_EQ(konfig::RefusalLines(manyBack, Shown::kTerminal).back(), "... UND 5 WEITERE STELLEN");
}

}  // namespace
