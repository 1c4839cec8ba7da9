// The main menu loop as a whole program: sapi_5a in scripted mode in a copy
// of the fixture installation.
#include <gtest/gtest.h>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"

namespace {

using testsupport::RunResult;
using testsupport::ScreenShot;
using testsupport::TempDir;

class Menu : public testing::Test {
 protected:
  void SetUp() override { testsupport::WriteFixtureInstallation(dir_); }
  RunResult Run(const std::string& keys, const std::string& time = "22.12.2026 09:00:00") {
    RunResult r = testsupport::RunScripted("sapi_5a", dir_, testsupport::TitleKey() + keys, time);
    EXPECT_FALSE(r.screens.empty()) << r.errorOutput;
    return r;
  }
  std::string UserFilePlain() {
    std::string data = dir_.Read("USERSN.DAX");
    services::Settings defaults;
    services::ScrambleBytes(data, defaults.scrambleKey, defaults.mixConstant);
    return data;
  }
  TempDir dir_;
};

// A drop-down as the menu table draws it.
struct DropDown {
  int menu;
  int titleStart, titleLength;
  int left, width, entries;  // frame columns left .. left + width + 3, rows 2 .. entries + 3
};
const DropDown kMenus[] = {
    {0, 2, 9, 1, 0, 0},    {1, 13, 7, 12, 13, 7}, {2, 22, 10, 21, 10, 5},
    {3, 34, 5, 33, 11, 2}, {4, 41, 5, 40, 0, 0},  {5, 48, 4, 47, 4, 2},
};

// The bar, the highlighted title, the frame with its first entry
// highlighted and its shadow, and the status line.
void ExpectMenuOpen(const ScreenShot& s, const DropDown& d, const std::string& time) {
  SCOPED_TRACE("menu " + std::to_string(d.menu));
  EXPECT_EQ(s.Text(1, 1, 56), " ANMELDUNG  PRÜFUNG  AUSWERTUNG  TEXTE  HILFE  ENDE     ");
  EXPECT_EQ(s.Text(1, 66, 13), "│  SAPIENTRON");
  for (int c = 1; c <= 80; ++c) {
    bool lit = c >= d.titleStart - 1 && c <= d.titleStart + d.titleLength;
    EXPECT_EQ(s.Attr(1, c), lit ? 15 : 112) << c;
  }
  if (d.width > 0) {
    const int L = d.left, w = d.width, n = d.entries;
    EXPECT_EQ(s.Text(2, L, 1), "╒");
    EXPECT_EQ(s.Text(2, L + w + 3, 1), "╕");
    EXPECT_EQ(s.Text(n + 3, L, 1), "└");
    EXPECT_EQ(s.Text(n + 3, L + w + 3, 1), "┘");
    for (int r = 2; r <= n + 3; ++r) EXPECT_EQ(s.Attr(r, L), 112) << r;
    for (int c = L + 1; c <= L + w + 2; ++c) EXPECT_EQ(s.Attr(3, c), 31) << c;
    for (int c = L + 1; c <= L + w + 2; ++c) EXPECT_EQ(s.Attr(n + 3, c), 112) << c;
    for (int r = 3; r <= n + 4; ++r) {
      EXPECT_EQ(s.Attr(r, L + w + 4), 8) << r;
      EXPECT_EQ(s.Attr(r, L + w + 5), 8) << r;
    }
    for (int c = L + 2; c <= L + w + 3; ++c) EXPECT_EQ(s.Attr(n + 4, c), 8) << c;
    EXPECT_NE(s.Attr(n + 4, L + 1), 8);
    EXPECT_NE(s.Attr(2, L + w + 4), 8);
  } else {
    EXPECT_FALSE(s.Contains("╒"));
  }
  EXPECT_EQ(s.Text(25, 3, 8), "22.12.26");
  EXPECT_EQ(s.Text(25, 71, 8), time);
  EXPECT_EQ(s.Attr(25, 71), 112);
}

bool LoginRequest(const ScreenShot& s) {
  return s.Text(4, 11, 58) == "Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !" && s.Attr(4, 11) == 79 &&
         s.Text(3, 9, 1) == "╔" && s.Attr(3, 9) == 79;
}

TEST_F(Menu, WalkingTheBar) {
  auto run = Run(
      "sleep 0\nsnapshot\n"  // (the first call opens the bar; the name comes after it)
      "Right\nsnapshot\nRight\nsnapshot\nRight\nsnapshot\nRight\nsnapshot\nRight\nsnapshot\n"
      "Right\nsnapshot\n"                // from the last menu back to the first
      "Left\nsnapshot\n"                 // and from the first to the last
      "sleep 1\nsnapshot\n"              // the clock moves on
      "Left\nLeft\nLeft\nLeft\ntext t\nsnapshot\n"  // first letter in PRÜFUNG: THEMEN
      "Down\nsnapshot\nEsc\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 13u);  // 12 snapshots and the final screen
  EXPECT_EQ(run.status, 3);
  for (int i = 0; i < 6; ++i) ExpectMenuOpen(run.screens[i], kMenus[i], "09:00:00");
  ExpectMenuOpen(run.screens[6], kMenus[0], "09:00:00");
  ExpectMenuOpen(run.screens[7], kMenus[5], "09:00:00");
  ExpectMenuOpen(run.screens[8], kMenus[5], "09:00:01");
  // THEMEN (entry 5, row 7) is highlighted, entry 1 no longer.
  const auto& t = run.screens[9];
  EXPECT_EQ(t.Text(7, 14, 6), "THEMEN");
  EXPECT_EQ(t.Attr(7, 14), 31);
  EXPECT_EQ(t.Attr(3, 14), 112);
  // Down from THEMEN to KLAUSUR; Esc changes nothing and the program goes on.
  EXPECT_EQ(run.screens[10].Attr(9, 14), 31);
  EXPECT_EQ(run.screens[11].Text(1, 1, 80), run.screens[10].Text(1, 1, 80));
  EXPECT_EQ(run.screens[11].Attr(9, 14), 31);
}

TEST_F(Menu, CommandsBeforeLoginAskForIt) {
  // Every exam and evaluation command: the login request, then the menu as before.
  const char* commands[] = {
      "Right\nEnter",                            // GESAMTPRÜFUNG
      "Right\nDown\nEnter",                      // STICHWORTE
      "Right\nDown\nDown\nEnter",                // THEMEN
      "Right\nEnd\nEnter",                       // KLAUSUR
      "Right\nRight\nEnter",                     // BILDSCHIRM
      "Right\nRight\nDown\nEnter",               // LISTE
      "Right\nRight\nEnd\nEnter",                // STATISTIK
      "Right\nAlt+K\nsleep 0",                   // KLAUSUR by Alt+K and letting go of Alt
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    auto run = Run(std::string(command) + "\nsnapshot\nSpace\nsnapshot\n");
    ASSERT_EQ(run.screens.size(), 3u);
    EXPECT_TRUE(LoginRequest(run.screens[0])) << run.screens[0].Row(4);
    EXPECT_FALSE(LoginRequest(run.screens[1]));
    // The drop-down of the command is shown again, with its entry highlighted.
    EXPECT_TRUE(run.screens[1].Contains("╒"));
    EXPECT_EQ(run.screens[1].Text(25, 71, 8), "09:00:00");
  }
}

TEST_F(Menu, LoginThroughTheMenu) {
  // Registered with J: logged in at once, the exam command shows no request.
  auto run = Run("Enter\ntext hans müller\nEnter\ntext pw\nEnter\ntext j\nsnapshot\nRight\nEnter\nsnapshot\n"
                 "Esc\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 4u);
  EXPECT_FALSE(run.screens[0].Contains("Name:"));
  ExpectMenuOpen(run.screens[0], kMenus[0], "09:00:00");
  // GESAMTPRÜFUNG goes on to the session sizes of ANZFRAGN.DAX; Esc there
  // comes back to the menu.
  EXPECT_FALSE(LoginRequest(run.screens[1]));
  EXPECT_TRUE(run.screens[1].Contains("10 Fragen")) << run.screens[1].Row(8);
  EXPECT_FALSE(run.screens[2].Contains("10 Fragen"));
  EXPECT_EQ(run.screens[2].Attr(3, 14), 31);
  EXPECT_EQ(UserFilePlain(), "HansMüller    pw\r\n"_cp);

  // Answered N: not logged in, so the exam command asks for the login.
  dir_.Remove("USERSN.DAX");
  run = Run("Enter\ntext eva\nEnter\ntext pw\nEnter\ntext n\nRight\nEnter\nsnapshot\n");
  EXPECT_TRUE(LoginRequest(run.screens.at(0)));
  EXPECT_FALSE(dir_.Exists("USERSN.DAX"));

  // A wrong password: the message, nothing appended, not logged in.
  services::Settings defaults;
  std::string users = "HansMüller    pw\r\n"_cp;
  services::ScrambleBytes(users, defaults.scrambleKey, defaults.mixConstant);
  dir_.Write("USERSN.DAX", users);
  run = Run("Enter\ntext hans müller\nEnter\ntext nein\nEnter\nsnapshot\nSpace\nRight\nEnter\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 3u);
  EXPECT_EQ(run.screens[0].Text(18, 17, 49), "  FALSCHES ODER BEREITS VORHANDENES PAßWORT !!!  ");
  EXPECT_TRUE(LoginRequest(run.screens[1]));
  EXPECT_EQ(dir_.Read("USERSN.DAX"), users);
}

TEST_F(Menu, OverviewUserTakesNoExamsButSeesTheList) {
  auto run = Run("Enter\ntext @@SA\nEnter\ntext %%QJ\nEnter\n"
                 "Right\nEnter\nsnapshot\nDown\nEnter\nsnapshot\nRight\nEnter\nsnapshot\n"
                 "Down\nEnter\nsnapshot\nEsc\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 6u);
  // GESAMTPRÜFUNG, STICHWORTE and BILDSCHIRM do nothing: the menu as it was.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(LoginRequest(run.screens[i])) << i;
    EXPECT_EQ(run.screens[i].Text(12, 40, 3), "▒▒▒") << i;
  }
  // LISTE shows the list of every user; Esc puts the menu back.
  EXPECT_TRUE(run.screens[3].Contains(" Name           Datum    Uhr     Thema"));
  EXPECT_TRUE(run.screens[3].Contains("Keine weiteren Daten..."));
  EXPECT_FALSE(run.screens[4].Contains("Keine weiteren Daten..."));
  EXPECT_EQ(run.screens[4].Attr(5, 22), 31);  // LISTE still highlighted
  EXPECT_EQ(run.screens[4].Text(12, 40, 3), "▒▒▒");
  EXPECT_FALSE(dir_.Exists("USERSN.DAX"));
}

TEST_F(Menu, TextsAndHelp) {
  // HILFE without BEDIENG.DAX: the message, then the rebuilt main screen.
  auto run = Run("Left\nLeft\nEnter\nsnapshot\nSpace\nsleep 0\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 3u);
  EXPECT_EQ(run.screens[0].Text(12, 15, 51), " Die Text-Dateien müssen zuerst angelegt werden... ");
  ExpectMenuOpen(run.screens[1], kMenus[4], "09:00:00");
  EXPECT_EQ(run.screens[1].Text(12, 1, 3), "▒▒▒");  // the picture is back
  EXPECT_EQ(run.screens[1].Text(24, 1, 1), "█");

  // HILFE and VERZEICHNIS show their files; Esc rebuilds the main screen.
  dir_.Write("BEDIENG.DAX", "Bedienung Zeile 1\r\nBedienung Zeile 2\r\n");
  dir_.Write("VERZEICH.DAX", "Verzeichnis\r\n");
  run = Run("Left\nLeft\nEnter\nsnapshot\nEsc\nsleep 0\nsnapshot\nLeft\nDown\nEnter\nsnapshot\nEsc\nsleep 0\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_EQ(run.screens[0].Text(3, 2, 17), "Bedienung Zeile 1");
  EXPECT_EQ(run.screens[0].Text(1, 29, 22), "│ *** SAPIENTRON *** │");
  ExpectMenuOpen(run.screens[1], kMenus[4], "09:00:00");
  EXPECT_EQ(run.screens[2].Text(3, 2, 11), "Verzeichnis");
  EXPECT_EQ(run.screens[3].Text(12, 1, 3), "▒▒▒");
  // TEXTE is open again with VERZEICHNIS highlighted.
  EXPECT_EQ(run.screens[3].Text(1, 34, 5), "TEXTE");
  EXPECT_EQ(run.screens[3].Attr(4, 34), 31);
  EXPECT_EQ(run.screens[3].Attr(3, 34), 112);

  // LESEN: nothing without *.TXT; with them, the list at (4, 36).
  run = Run("Left\nLeft\nLeft\nEnter\nsnapshot\n");
  EXPECT_FALSE(run.screens.at(0).Contains("╔"));
  dir_.Write("INFO.TXT", "Information\r\n");
  dir_.Write("zweite.txt", "Noch eine\r\n");
  run = Run("Left\nLeft\nLeft\nEnter\nsnapshot\nDown\nEnter\nsnapshot\nEsc\nsleep 0\nsnapshot\nEnter\nEsc\nsnapshot\n");
  ASSERT_EQ(run.screens.size(), 5u);
  EXPECT_EQ(run.screens[0].Text(4, 36, 1), "╔");
  EXPECT_TRUE(run.screens[0].Contains("INFO.TXT"));
  EXPECT_TRUE(run.screens[0].Contains("ZWEITE.TXT"));
  EXPECT_TRUE(run.screens[1].Contains("Information") || run.screens[1].Contains("Noch eine"));
  EXPECT_FALSE(run.screens[1].Contains("╔"));
  ExpectMenuOpen(run.screens[2], kMenus[3], "09:00:00");
  // Esc in the list: nothing is shown, the menu stays as it was.
  ExpectMenuOpen(run.screens[3], kMenus[3], "09:00:00");
  EXPECT_FALSE(run.screens[3].Contains("╔"));
}

// A failure the error handler answers with a restart of the session, met
// outside a session (the list's printout with a letterhead too short):
// after the key the main screen is rebuilt, not left under the menu.
TEST_F(Menu, SessionRestartOutsideASessionRebuildsTheMainScreen) {
  std::string letterhead = "Nur eine Zeile\r\n";
  services::Settings defaults;
  services::ScrambleBytes(letterhead, defaults.scrambleKey, defaults.mixConstant);
  dir_.Write("FIKAS.CHR", letterhead);
  auto run = testsupport::RunScripted(
      "sapi_5a", dir_,
      testsupport::TitleKey() + "Enter\ntext @@SA\nEnter\ntext %%QJ\nEnter\n"
                                "Right\nRight\nDown\nEnter\nsnapshot\ntext D\nSpace\nsleep 0\nsnapshot\n",
      "22.12.2026 09:00:00", {{"SAPIENTRON_PRINTER", dir_.Path() + "/drucker.txt"}});
  ASSERT_EQ(run.screens.size(), 3u) << run.errorOutput;
  EXPECT_TRUE(run.screens[0].Contains("Keine weiteren Daten..."));
  const auto& after = run.screens[1];
  EXPECT_FALSE(after.Contains("Keine weiteren Daten..."));
  EXPECT_EQ(after.Text(12, 40, 3), "▒▒▒");
  EXPECT_EQ(after.Text(1, 1, 56), " ANMELDUNG  PRÜFUNG  AUSWERTUNG  TEXTE  HILFE  ENDE     ");
  EXPECT_EQ(after.Text(2, 21, 1), "╒");
  EXPECT_EQ(after.Attr(5, 22), 31);  // LISTE still highlighted
  EXPECT_EQ(after.Text(25, 71, 8), "09:00:00");
  EXPECT_EQ(run.status, 3);
}

TEST_F(Menu, PageKeysAndEnd) {
  auto run = Run("Right\nPgDn\nsleep 0\nsnapshot\nPgUp\nRight\nsnapshot\nLeft\nLeft\nLeft\nEnter\nsnapshot\nDown\nEnter\n");
  ASSERT_EQ(run.screens.size(), 4u);
  const auto& blue = run.screens[0];
  // Blue wherever the drop-down of PRÜFUNG (columns 12..30, rows 2..11)
  // does not cover it; column 80 keeps the picture.
  for (int r = 3; r <= 24; ++r) {
    for (int c = 1; c <= 79; ++c)
      if (r > 11 || c < 12 || c > 30) {
        ASSERT_EQ(blue.Attr(r, c), 30) << r << "," << c;
      }
    EXPECT_NE(blue.Attr(r, 80), 30) << r;
  }
  EXPECT_EQ(blue.Text(12, 1, 79), std::string(79, ' '));
  ExpectMenuOpen(blue, kMenus[1], "09:00:00");  // the bar is open again at once
  EXPECT_EQ(run.screens[1].Attr(12, 5), 30);
  // ENDE / Nein returns to the menu; ENDE / Ja ends with a cleared screen.
  ExpectMenuOpen(run.screens[2], kMenus[5], "09:00:00");
  EXPECT_EQ(run.status, 0);
  const auto& end = run.Final();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(end.Row(r), std::string(80, ' ')) << r;
    EXPECT_EQ(end.Attr(r, 40), 7) << r;
  }
}

}  // namespace
