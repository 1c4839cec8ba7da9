// The trainer's start-up as a whole program in scripted mode: the main
// screen, the files it creates, and every failure of its checks.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"

namespace {

using testsupport::RunScripted;
using testsupport::TempDir;

class Startup : public testing::Test {
 protected:
  void SetUp() override { testsupport::WriteFixtureInstallation(dir_); }
  TempDir dir_;
};

TEST_F(Startup, DrawsTheMainScreen) {
  auto run = RunScripted("sapi_5a", dir_, testsupport::TitleKey());
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  const auto& s = run.Final();
  for (int col = 1; col <= 80; ++col) {
    ASSERT_EQ(s.Text(24, col, 1), "█") << col;
    ASSERT_EQ(s.Attr(24, col), 1) << col;
    ASSERT_EQ(s.Attr(25, col), 112) << col;
  }
  EXPECT_EQ(s.Row(25), "  22.12.26 │   MENÜAUSWAHL MIT ←→ CURSORTASTEN - ZURÜCK MIT [ESC]   │ 09:00:00  ");
  // The picture of bild.scr fills the rest (the menu bar may cover row 1).
  EXPECT_EQ(s.Text(12, 1, 3), "▒▒▒");
  EXPECT_EQ(s.Attr(12, 40), 0x17);
}

TEST_F(Startup, CreatesAnEmptyScrambledLogAndKeepsAnExistingOne) {
  ASSERT_FALSE(dir_.Exists("MASTER.DAX"));
  RunScripted("sapi_5a", dir_, testsupport::TitleKey());
  ASSERT_TRUE(dir_.Exists("MASTER.DAX"));
  EXPECT_EQ(dir_.Read("MASTER.DAX"), "");
  std::string line = "Eva        22.12.26", scrambled = line;
  services::ScrambleBytes(scrambled, services::Settings{}.scrambleKey, services::Settings{}.mixConstant);
  dir_.Write("MASTER.DAX", scrambled);
  RunScripted("sapi_5a", dir_, testsupport::TitleKey());
  EXPECT_EQ(dir_.Read("MASTER.DAX"), scrambled);
}

TEST_F(Startup, MissingPrinterFileIsCreatedWithM) {
  dir_.Remove("PRINTER.DAX");
  auto run = RunScripted("sapi_5a", dir_, testsupport::TitleKey());
  EXPECT_EQ(dir_.Read("PRINTER.DAX"), "M\r\n");
  EXPECT_EQ(run.Final().Attr(24, 1), 1);  // the start-up went on to the main screen
}

TEST_F(Startup, AnUnreadablePrinterFileIsLeftAsItIs) {
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  dir_.Write("PRINTER.DAX", "L\r\n");
  ASSERT_EQ(::chmod(dir_.File("PRINTER.DAX").c_str(), 0), 0);
  // Run as a user the file is closed to (the superuser reads any file).
  std::string program = "sapi_5a";
  if (::getuid() == 0) {
    dir_.Write("unprivileged", "#!/bin/sh\nexec setpriv --reuid=65534 --regid=65534 --clear-groups " +
                                   testsupport::BinDir() + "/sapi_5a\n");
    ASSERT_EQ(::chmod(dir_.File("unprivileged").c_str(), 0755), 0);
    program = dir_.File("unprivileged");
  }
  auto run = RunScripted(program, dir_, testsupport::TitleKey());
  ASSERT_FALSE(run.screens.empty()) << run.errorOutput;
  EXPECT_EQ(run.Final().Attr(24, 1), 1) << run.errorOutput;  // the main screen
  ASSERT_EQ(::chmod(dir_.File("PRINTER.DAX").c_str(), 0644), 0);
  EXPECT_EQ(dir_.Read("PRINTER.DAX"), "L\r\n");
}

// A missing SATZ.DAX or screen image shows the missing-files box, and after a
// key a black screen with "FEHLER: " and the error context.
TEST_F(Startup, MissingFilesBoxThenErrorScreen) {
  struct Case {
    const char* file;
    const char* context;
    bool afterTitle;  // the file is read after the title picture
  } cases[] = {{"SATZ.DAX", "2", false}, {"bild.scr", "0", true}, {"auswert.Scr", "0", true}};
  for (const Case& c : cases) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    dir.Remove(c.file);
    auto run = RunScripted("sapi_5a", dir, (c.afterTitle ? testsupport::TitleKey() : "") + "snapshot\nEnter\n");
    ASSERT_EQ(run.screens.size(), 2u) << c.file << run.errorOutput;
    const auto& box = run.screens[0];
    EXPECT_EQ(box.Text(10, 14, 59), " ACHTUNG! ES SIND NICHT ALLE BENÖTIGTEN DATEIEN VORHANDEN. ") << c.file;
    EXPECT_EQ(box.Text(11, 14, 30), " PROGRAMM WIRD ABGEBROCHEN !!!") << c.file;
    EXPECT_EQ(box.Text(9, 13, 1), "┌");
    EXPECT_EQ(box.Text(12, 73, 1), "┘");
    EXPECT_EQ(box.Attr(10, 20), 79);
    const auto& end = run.Final();
    EXPECT_EQ(end.Text(1, 1, 8), "FEHLER: ") << c.file;
    EXPECT_EQ(end.Text(1, 15, 2), std::string(" ") + c.context) << c.file;
    // The line also stays on the restored terminal.
    EXPECT_NE(run.errorOutput.find("FEHLER: " + std::string(7, ' ') + c.context), std::string::npos) << c.file;
    EXPECT_EQ(end.Text(2, 1, 1), "█");
    EXPECT_EQ(end.Attr(2, 1), 0);
    EXPECT_EQ(run.status, 1);
  }
}

// The fatal messages of the bank checks, in the order of the checks.
TEST_F(Startup, BankCheckMessages) {
  struct Case {
    const char* what;
    void (*prepare)(const TempDir&);
    int row, col, attr;
    const char* text;
  } cases[] = {
      {"no FIKAT.CHR", [](const TempDir& d) { d.Remove("FIKAT.CHR"); }, 12, 10, 207,
       " Die Datei 'FIKAT.CHR' IST NICHT VORHANDEN. BITTE ÜBERPRÜFEN !!! "},
      {"no FIKAT.CHR, no FRAGEN.DAX", [](const TempDir& d) { d.Remove("FIKAT.CHR"); d.Remove("FRAGEN.DAX"); }, 12, 10,
       207, " Die Datei 'FIKAT.CHR' IST NICHT VORHANDEN. BITTE ÜBERPRÜFEN !!! "},
      {"no FRAGEN.DAX", [](const TempDir& d) { d.Remove("FRAGEN.DAX"); }, 12, 10, 78,
       " Fehler ! SAPIENTRON kann die Datei FRAGEN.DAX nicht finden... "},
      {"FRAGEN.DAX of 719 bytes", [](const TempDir& d) { d.Write("FRAGEN.DAX", std::string(719, ' ')); }, 12, 20, 78,
       " Fehler ! FRAGEN.DAX ist ohne Inhalt... "},
      {"no ANZFRAGN.DAX", [](const TempDir& d) { d.Remove("ANZFRAGN.DAX"); }, 12, 9, 78,
       " Fehler ! SAPIENTRON kann die Datei ANZFRAGN.DAX nicht finden... "},
      {"empty ANZFRAGN.DAX", [](const TempDir& d) { d.Write("anzfragn.dax", ""); d.Remove("ANZFRAGN.DAX"); }, 12, 19,
       78, " Fehler ! ANZFRAGN.DAX ist ohne Inhalt... "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    c.prepare(dir);
    auto run = RunScripted("sapi_5a", dir, testsupport::TitleKey());
    ASSERT_FALSE(run.screens.empty()) << c.what;
    const auto& s = run.Final();
    std::string text = c.text;
    EXPECT_EQ(s.Text(c.row, c.col, static_cast<int>(services::Utf8ToCp437(text).size())), text) << c.what;
    EXPECT_EQ(s.Attr(c.row, c.col), c.attr) << c.what;
    EXPECT_EQ(run.status, 1) << c.what;
    // The message also stays on the restored terminal.
    EXPECT_NE(run.errorOutput.find(text), std::string::npos) << c.what;
  }
}

TEST_F(Startup, ABankOfAThousandBytesPassesTheEmptinessCheck) {
  dir_.Write("FRAGEN.DAX", std::string(1000, ' '));
  auto run = RunScripted("sapi_5a", dir_, testsupport::TitleKey());
  EXPECT_EQ(run.Final().Attr(24, 1), 1);  // main screen reached
}

TEST_F(Startup, BrokenScreenImagesEndWithAClearMessage) {
  for (std::string bytes : {std::string("\xfd\x00\x00", 3), std::string(4007, 'x')}) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    dir.Write("bild.scr", bytes);
    auto run = RunScripted("sapi_5a", dir, testsupport::TitleKey());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.Final().Contains("bild.scr ist beschädigt"));
  }
}

TEST_F(Startup, MonochromeDisplayIsRefusedAndNothingIsWritten) {
  dir_.Remove("PRINTER.DAX");
  auto run = RunScripted("sapi_5a", dir_, "snapshot\nEnter\n", "22.12.2026 09:00:00", {{"SAPIENTRON_DISPLAY", "1"}});
  ASSERT_EQ(run.screens.size(), 2u);
  EXPECT_EQ(run.screens[0].Text(12, 20, 46), " Nur mit EGA/VGA und FARBMONITOR verwendbar ! ");
  EXPECT_EQ(run.screens[0].Attr(12, 20), 7);
  EXPECT_EQ(run.Final().Row(12), std::string(80, ' '));
  EXPECT_EQ(run.status, 1);
  EXPECT_FALSE(dir_.Exists("PRINTER.DAX"));
  EXPECT_FALSE(dir_.Exists("MASTER.DAX"));
}

// Scripted runs that cannot start: each ends with the status of a bad key
// script and a reason on standard error, never by running out of keys, an
// endless read or an uncaught exception.
TEST_F(Startup, BadScriptsEndWithStatusTwo) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* time;
  };
  const std::string here = dir_.Path();
  const Case cases[] = {
      {"directory", {{"SAPIENTRON_KEYS", here}}, "22.12.2026 09:00:00"},
      {"endless device", {{"SAPIENTRON_KEYS", "/dev/zero"}}, "22.12.2026 09:00:00"},
      {"missing file", {{"SAPIENTRON_KEYS", here + "/nothing"}}, "22.12.2026 09:00:00"},
      {"no such day", {}, "31.02.2026 09:00:00"},
      {"month 13", {}, "01.13.2026 09:00:00"},
      {"hour 24", {}, "01.01.2026 24:00:00"},
      {"trailing text", {}, "01.01.2026 09:00:00 x"},
      {"year 0", {}, "01.01.0000 09:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = RunScripted("sapi_5a", dir_, testsupport::TitleKey(), c.time, c.env);
    EXPECT_EQ(run.status, 2) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("SAPIENTRON_"), std::string::npos);
  }
}

// Early years are good moments of the scripted clock: the date on the
// status line keeps its form.
TEST_F(Startup, EarlyYearsOfTheScriptedClock) {
  for (const char* time : {"01.01.0001 09:00:00", "24.12.0999 09:00:00"}) {
    SCOPED_TRACE(time);
    auto run = RunScripted("sapi_5a", dir_, testsupport::TitleKey(), time);
    EXPECT_EQ(run.status, 3) << run.errorOutput;
    ASSERT_FALSE(run.screens.empty());
    EXPECT_EQ(run.Final().Text(25, 3, 8), std::string(time).substr(0, 6) + std::string(time).substr(8, 2));
  }
}

}  // namespace
