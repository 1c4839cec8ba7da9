// konfig: its menu starts the programs, and text files are edited in the
// user's editor as UTF-8 and come back as CP437 with CR LF.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "services/cp437.h"
#include "tools/konfig/konfig.h"
#include "tooltest.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;

void WriteScript(const TempDir& dir, const std::string& name, const std::string& body) {
  dir.Write(name, "#!/bin/sh\n" + body);
  ::chmod(dir.File(name).c_str(), 0755);
}

TEST(Konfig, TheTrainerRunsAsChildAndTheMenuComesBack) {
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  WriteScript(dir, "sapi_5a", "echo \"$#\" > TRAINER.RAN\n");
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Enter\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  EXPECT_EQ(dir.Read("TRAINER.RAN"), "0\n");
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_TRUE(run.screens[0].Contains("TRAINER SAPIENTRON"));
}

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
  auto run = RunScripted(dir.File("konfig"), dir, "Down\nDown\nDown\nDown\nEnter\nsnapshot\ntext x\nsnapshot\nEsc\n");
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_GE(run.screens.size(), 2u);
  EXPECT_NE(run.screens[0].Row(23).find("PROGRAMM 'fueger' NICHT VORHANDEN"), std::string::npos)
      << run.screens[0].Row(23);
  EXPECT_TRUE(run.screens[1].Contains("SAPIENTRON - KONFIGURATION"));
  EXPECT_FALSE(run.screens[1].Contains("NICHT VORHANDEN"));
}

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
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "10  1    Größe und Maß\r\n20  11   Zweite Gruppe\r\n30  21   Dritte\r\n"_cp);
  EXPECT_EQ(dir.Read("EDITOR.CR"), "0\n");
  EXPECT_EQ(dir.Read("PRINTER.DAX"), "M\r\n");
}

TEST(Konfig, OffersTheTextsAndTheExportedTopicFiles) {
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("INFO.TXT", "x\r\n");
  dir.Write("THEMA2.ASC", "#\r\n");
  dir.Write("THEMA1.ASC", "#\r\n");
  auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Down\nDown\nDown\nDown\nDown\nEnter\nsnapshot\nEsc\nEsc\n");
  ASSERT_GE(run.screens.size(), 1u);
  const auto& s = run.screens[0];
  for (const char* name : {"SATZ.DAX", "PRINTER.DAX", "INFO.TXT", "THEMA1.ASC", "THEMA2.ASC"})
    EXPECT_TRUE(s.Contains(name)) << name;
}

TEST(Konfig, AnEditThatCannotBeKeptLeavesTheFile) {
  struct Case {
    const char* name;
    std::string editor;
    std::string message;
  };
  for (const Case& c : {Case{"NoCp437Form", "for f; do :; done; printf '\\342\\202\\254 Euro\\n' >> \"$f\"\n", "ZEILE 3"},
                        Case{"EditorFails", "for f; do :; done; echo x >> \"$f\"; exit 1\n", "FEHLER"}}) {
    TempDir dir;
    dir.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n");
    WriteScript(dir, "editor", c.editor);
    auto run = RunScripted(testsupport::ProgramCopy(dir, "konfig"), dir, "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\nsnapshot\ntext x\nEsc\nEsc\n",
                           "22.12.2026 09:00:00", {{"VISUAL", dir.File("editor") + " --wait"}});
    EXPECT_EQ(run.status, 0) << c.name << run.errorOutput;
    EXPECT_EQ(dir.Read("THEMEN.DAX"), "10  1    Erste Gruppe\r\n20  11   Zweite Gruppe\r\n") << c.name;
    ASSERT_GE(run.screens.size(), 1u) << c.name;
    EXPECT_NE(run.screens[0].Row(23).find(c.message), std::string::npos) << c.name << run.screens[0].Row(23);
  }
}

TEST(Konfig, AFileThatCannotBeReadIsNotReplacedByTheEdit) {
  TempDir dir;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  dir.Write("THEMEN.DAX", "10  1    Erste Gruppe\r\n");
  ASSERT_EQ(::chmod(dir.File("THEMEN.DAX").c_str(), 0), 0);
  WriteScript(dir, "editor", "echo edited >> \"$1\"\n");
  // Run as a user the file is closed to (the superuser reads any file).
  std::string program = testsupport::BinDir() + "/konfig";
  if (::getuid() == 0) {
    WriteScript(dir, "unprivileged", "exec setpriv --reuid=65534 --regid=65534 --clear-groups " + program + "\n");
    program = dir.File("unprivileged");
  }
  auto run = RunScripted(program, dir, "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\nsnapshot\ntext x\nEsc\nEsc\n",
                         "22.12.2026 09:00:00", {{"VISUAL", dir.File("editor")}});
  EXPECT_EQ(run.status, 0) << run.errorOutput;
  ASSERT_EQ(::chmod(dir.File("THEMEN.DAX").c_str(), 0644), 0);
  EXPECT_EQ(dir.Read("THEMEN.DAX"), "10  1    Erste Gruppe\r\n");
  ASSERT_GE(run.screens.size(), 1u);
  EXPECT_NE(run.screens[0].Row(23).find("DATEI NICHT LESBAR"), std::string::npos) << run.screens[0].Row(23);
}

TEST(KonfigText, ConversionForTheEditorAndBack) {
  struct Case {
    std::string cp437, utf8;
  };
  for (const Case& c : {Case{"a\r\nb\r\n", "a\nb\n"}, Case{"Maß\r\n"_cp, "Maß\n"}, Case{"x", "x"},
                        Case{"a\rb\r\n", "a\rb\n"}, Case{"╔═╗\r\n\x1a"_cp, "╔═╗\n\x1a"}}) {
    EXPECT_EQ(konfig::ForEditing(c.cp437), c.utf8);
    auto back = konfig::FromEditing(c.utf8);
    EXPECT_EQ(back.badLine, 0);
    EXPECT_EQ(back.cp437, c.cp437);
  }
  // Line ends of another editor become CR LF; a character without a CP437
  // form is found with its line.
  EXPECT_EQ(konfig::FromEditing("a\r\nb\nc").cp437, "a\r\nb\r\nc");
  EXPECT_EQ(konfig::FromEditing("a\nb\nc €\n").badLine, 3);
}

}  // namespace
