// The personal results list: pages of 21 lines, the average, the overview
// user, the printout, and the log left scrambled whichever way it ends.
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "results_fixture.h"
#include "trainer/results/results.h"

namespace {

using resultstest::LogLineOf;

class ResultsListTest : public resultstest::ScreenTest {
 protected:
  // n lines of the user with grade 2, each followed by a line of another.
  void WriteUserLines(int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) {
      lines.push_back(LogLineOf("Meier", "2", "00:10:00", std::string(" ").append(std::to_string(i)).append(" ")));
      lines.push_back(LogLineOf("Schulz", "5"));
    }
    WriteLog(lines);
  }
};

TEST_F(ResultsListTest, LineFieldsStandInTheirColumns) {
  WriteLog({LogLineOf("Meier", "2", "00:12:07", " 3 ", " 20", " 1234")});
  EXPECT_EQ(Run("", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Row(1), " Name           Datum    Uhr     Thema    Fragen   Dauer   Fehler  Punkte  Note ");
  struct Field {
    int col;
    const char* text;
  } fields[] = {{2, "Meier"}, {15, "24.03.95"}, {25, "10:42"}, {32, "THEMA 3"}, {46, "20"},
                {51, "00:12:07"}, {63, "3"},   {70, "1234"},  {77, "2"}};
  for (const auto& f : fields) EXPECT_EQ(Text(3, f.col, static_cast<int>(std::strlen(f.text))), f.text) << f.col;
  EXPECT_EQ(Text(25, 34, 25), " Keine weiteren Daten... ");
  EXPECT_EQ(console::ScreenAttrAt(25, 34), 79);
  EXPECT_EQ(Text(25, 60, 21), "│  DURCHSCHNITT: 2.00");
}

// The fields are printed with the cursor-based printer: in the current
// print colours, and a carriage return or a bell inside a field acts as
// that printer acts on it.
TEST_F(ResultsListTest, FieldsArePrintedAsTheCursorBasedPrinterPrintsThem) {
  struct Case {
    const char* what;
    int fg, bg, attr;
    std::string title;
  } cases[] = {
      {"black on light grey", 0, 7, 112, "THEMA 3"},
      {"blinking foreground", 16 + 14, 1, 128 + 14 + 16, "THEMA 3"},
      {"carriage return in the title", 0, 7, 112, "AB\rCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    trainer::LogRecord r{"Meier", "24.03.95", "10:42", c.title, " 20", "00:12:07", " 3 ", " 25", "2"};
    WriteLog({trainer::FormatLogLine(r), LogLineOf("Meier", "1")});
    EXPECT_EQ(Run("", [&] {
                console::SetColour(c.fg, c.bg);
                trainer::ShowResultsList();
              }),
              console::kExitKeysExhausted);
    for (int col : {2, 15, 25, 32, 46, 51, 63, 70, 77}) EXPECT_EQ(console::ScreenAttrAt(3, col), c.attr) << col;
    EXPECT_EQ(Text(3, 2, 5), "Meier");
    EXPECT_EQ(Text(3, 77, 1), "2");
    if (c.title.find('\r') != std::string::npos) {
      // The return ends the print of "AB"; "CD" starts the row below, where
      // the name of the next log line then covers the D.
      EXPECT_EQ(Text(3, 32, 3), "AB ");
      EXPECT_EQ(Text(4, 1, 6), "CMeier");
    } else {
      EXPECT_EQ(Text(3, 32, 7), "THEMA 3");
      EXPECT_EQ(Text(4, 2, 5), "Meier");
    }
  }
}

TEST_F(ResultsListTest, TwentyOneLinesFillAPageAndWait) {
  WriteUserLines(21);
  EXPECT_EQ(Run("snapshot\nSpace\n", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  // At the page end: the 21st line on row 23, no end message yet.
  EXPECT_EQ(SnapshotRow(0, 23).substr(62, 2), "21");
  EXPECT_EQ(SnapshotRow(0, 25).find("Keine weiteren"), std::string::npos);
  // After the key: an empty page with the end messages.
  std::string blocks;
  for (int i = 0; i < 80; ++i) blocks += "█";
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(Row(row), blocks) << row;
  EXPECT_EQ(Text(25, 34, 25), " Keine weiteren Daten... ");
}

TEST_F(ResultsListTest, TwentySecondLineOpensThePageBelow) {
  WriteUserLines(22);
  EXPECT_EQ(Run("Space\n", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Text(3, 2, 5), "Meier");
  EXPECT_EQ(Text(3, 63, 2), "22");
  EXPECT_EQ(console::ScreenCharAt(4, 2), 0xDB);  // nothing below it
  EXPECT_EQ(Text(25, 34, 25), " Keine weiteren Daten... ");
}

TEST_F(ResultsListTest, AverageOfTheGrades) {
  struct Case {
    std::vector<std::string> grades;
    const char* label;  // row 25 from column 60
  } cases[] = {
      {{"2", "2", "3"}, "│  DURCHSCHNITT: 2.33"},
      {{"1", "2"}, "│  DURCHSCHNITT: 1.50"},
      {{"4"}, "│  DURCHSCHNITT: 4.00"},
      {{"", ""}, "│  GESAMTÜBERSICHT   "},  // no grade: no average
      {{}, "│  GESAMTÜBERSICHT   "},      // no line of this user
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines = {LogLineOf("Schulz", "6")};
    for (const auto& g : c.grades) lines.push_back(LogLineOf("Meier", g));
    WriteLog(lines);
    EXPECT_EQ(Run("", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
    EXPECT_EQ(Text(25, 60, 21), c.label);
    EXPECT_EQ(Text(25, 34, 25), " Keine weiteren Daten... ");
    EXPECT_EQ(trainer::LastListTotals().count, static_cast<long long>(c.grades.size()));
  }
}

// A session without a grade is a session, but no grade 0: the list, its
// printout and the statistics average only the graded ones.
TEST_F(ResultsListTest, UngradedSessionsStayOutOfEveryAverage) {
  dir_.Write("THEMEN.DAX", "20  1    Grundlagen\r\n");
  UsePrinterFile("druck.prn");
  struct Case {
    std::vector<std::string> grades;
    const char* average;  // as the three show it, empty for none
  } cases[] = {
      {{"2", ""}, " 2.00"},
      {{"", "1", "", "2"}, " 1.50"},
      {{"", ""}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.grades));
    std::vector<std::string> lines = {LogLineOf("Schulz", "")};
    for (const auto& g : c.grades) lines.push_back(LogLineOf("Meier", g));
    WriteLog(lines);
    dir_.Remove("druck.prn");
    const std::string average = c.average;

    EXPECT_EQ(Run("text d\n", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
    EXPECT_EQ(Text(25, 60, 21), average.empty() ? "│  GESAMTÜBERSICHT   " : "│  DURCHSCHNITT:" + average);
    EXPECT_EQ(trainer::LastListTotals().count, static_cast<long long>(c.grades.size()));
    const std::string printed = services::Cp437ToUtf8(dir_.Read("druck.prn"));
    EXPECT_EQ(printed.find("DURCHSCHNITTSNOTE BETRÄGT: " + average + "\r\n") != std::string::npos, !average.empty());
    EXPECT_EQ(printed.find("DURCHSCHNITTSNOTE") != std::string::npos, !average.empty());

    EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
    EXPECT_EQ(Text(11, 15, 2), " " + std::to_string(c.grades.size()));  // every session counts
    EXPECT_EQ(Text(19, 15, 5), average.empty() ? "     " : average);
  }
}

TEST_F(ResultsListTest, OverviewUserSeesEveryLine) {
  WriteLog({LogLineOf("Meier", "1"), LogLineOf("Schulz", "3")});
  auto& t = trainer::Trainer();
  t.currentUser = "@@SA";
  t.currentPassword = services::GetSettings().overviewPassword;
  t.loginState = trainer::kNotLoggedIn;  // the list check found no such user
  EXPECT_EQ(Run("", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Text(3, 2, 5), "Meier");
  EXPECT_EQ(Text(4, 2, 6), "Schulz");
  EXPECT_EQ(Text(25, 60, 21), "│  DURCHSCHNITT: 2.00");
}

TEST_F(ResultsListTest, RefusedAccessShowsNothing) {
  WriteLog({LogLineOf("Meier", "1")});
  auto& t = trainer::Trainer();
  struct Case {
    std::string user, password;
  } cases[] = {{"Meier", "geheim"}, {"@@SA", "falsch"}};
  for (const auto& c : cases) {
    t.currentUser = c.user;
    t.currentPassword = c.password;
    t.loginState = trainer::kNotLoggedIn;
    console::ScreenImage before{};
    EXPECT_EQ(Run("", [&] {
                console::PrintAt("Hauptbild", 10, 10, 23);
                before = console::Screen();
                trainer::ShowResultsList();
              }),
              0);
    EXPECT_TRUE(console::Screen() == before) << c.user;
  }
}

TEST_F(ResultsListTest, MissingLogIsReported) {
  EXPECT_EQ(Run("Space\n", [] { trainer::ShowResultsList(); }), 0);
  EXPECT_EQ(Text(12, 25, 42), " Noch kein Eintrag oder MASTER.DAX fehlt! ");
  EXPECT_FALSE(dir_.Exists("MASTER.DAX"));
}

TEST_F(ResultsListTest, EscAtThePageEndClosesAtOnce) {
  WriteUserLines(30);
  EXPECT_EQ(Run("Esc\n", [] { trainer::ShowResultsList(); }), 0);
  EXPECT_EQ(Text(25, 60, 21), "│  GESAMTÜBERSICHT   ");
  EXPECT_EQ(Row(25).find("Keine weiteren"), std::string::npos);
}

// Every way of ending a read leaves MASTER.DAX as it was: no write, no
// replacement, no plain copy next to it at any moment.
TEST_F(ResultsListTest, ReadingNeverLeavesTheLogPlain) {
  WriteUserLines(30);
  const std::string stored = dir_.Read("MASTER.DAX");
  struct stat before {};
  ASSERT_EQ(::stat(dir_.File("MASTER.DAX").c_str(), &before), 0);
  int watch = ::inotify_init1(IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.Path().c_str(),
                                IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB),
            0);

  // ESC at the first page end.
  EXPECT_EQ(Run("Esc\n", [] { trainer::ShowResultsList(); }), 0);
  // The keys run out while the list waits at a page end.
  EXPECT_EQ(Run("", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  // A failure while the list is printed (the list's letterhead is missing).
  dir_.Remove("FIKAS.CHR");
  UsePrinterFile("druck.prn");
  EXPECT_THROW(Run("Space\nSpace\ntext d\n", [] { trainer::ShowResultsList(); }), services::FileError);
  // A range error in the statistics, which restart the trainer.
  dir_.Write("Meier.feh", " 999 \r\n");
  EXPECT_THROW(Run("Space\n", [] { trainer::ShowStatistics(); }), trainer::TrainerRestart);

  char buffer[4096];
  std::vector<std::string> touched;
  for (;;) {
    ssize_t n = ::read(watch, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      if (ev->len) touched.emplace_back(ev->name);
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::close(watch);
  for (const auto& name : touched)
    EXPECT_TRUE(name == "FIKAS.CHR" || name == "Meier.feh" || name == "MEIER.FEH" || name.rfind(".keys", 0) == 0)
        << "touched: " << name;
  struct stat after {};
  ASSERT_EQ(::stat(dir_.File("MASTER.DAX").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(dir_.Read("MASTER.DAX"), stored);
}

TEST_F(ResultsListTest, PrintoutOfTheList) {
  WriteLog({LogLineOf("Meier", "2", "00:12:07", " 3 ", " 20", " 1234"), LogLineOf("Schulz", "1"),
            LogLineOf("Meier", "2"), LogLineOf("Meier", "3")});
  UsePrinterFile("druck.prn");
  dir_.Write("PRINTER.DAX", "l\r\n");
  trainer::Trainer().printerKind = "l";
  EXPECT_EQ(Run("text d\n", [] { trainer::ShowResultsList(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Text(3, 70, 4), "1234");  // the screen shows all four digits
  EXPECT_EQ(Text(25, 20, 12), " D > DRUCK  ");
  EXPECT_EQ(console::ScreenAttrAt(25, 20), 31);

  auto lines = services::SplitLines(services::Cp437ToUtf8(dir_.Read("druck.prn")));
  ASSERT_EQ(lines.size(), 13u + 3 + 3 + 3 + 3 + 1 + 2 + 1);
  EXPECT_EQ(lines[0], "SAPIENTRON Testschule, Zeile 1");
  EXPECT_EQ(lines[12], "SAPIENTRON Testschule, Zeile 13");
  for (int i = 13; i < 16; ++i) EXPECT_EQ(lines[i], "");
  EXPECT_EQ(lines[16], "Name          Datum      Uhr       Thema    Fragen  Dauer   Fehler Pkt  Note");
  std::string rule;
  for (int i = 0; i < 76; ++i) rule += "─";
  EXPECT_EQ(lines[17], rule);
  EXPECT_EQ(lines[18], "");
  // name 1, date 14, time 25, title 33, questions 47, duration 52, errors
  // 63, points 68 (three digits), grade 74.
  EXPECT_EQ(lines[19], "Meier        24.03.95   10:42   THEMA 3       20   00:12:07   3    123   2");
  EXPECT_EQ(lines[20].substr(0, 5), "Meier");
  EXPECT_EQ(lines[21].substr(73), "3");
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], rule);
  EXPECT_EQ(lines[24], "");
  EXPECT_EQ(lines[25], std::string(44, ' ') + "DURCHSCHNITTSNOTE BETRÄGT:  2.33");
  EXPECT_EQ(lines[26], "");
  EXPECT_EQ(lines[27], "");
  // The laser printer's reset ends the printout.
  EXPECT_EQ(lines[28], "\x1b" "E");
}

// The page ends and the printer message wait by polling: keys typed ahead
// are taken one by one, not thrown away.
TEST_F(ResultsListTest, KeysTypedAheadAreTaken) {
  struct Case {
    const char* what;
    int userLines;
    std::vector<std::string> typedAhead;
  } cases[] = {
      {"two page ends", 42, {" ", " "}},
      {"the printer message", 1, {"d", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUserLines(c.userLines);
    EXPECT_EQ(Run("", [] { trainer::ShowResultsList(); }, c.typedAhead), console::kExitKeysExhausted);
    EXPECT_EQ(Text(25, 34, 25), " Keine weiteren Daten... ");
    EXPECT_EQ(Row(23).find("ACHTUNG"), std::string::npos);
  }
}

TEST_F(ResultsListTest, PrinterSwitchedOffLeavesTheScreenAsItWas) {
  WriteLog({LogLineOf("Meier", "2")});
  struct Case {
    const char* printer;  // a file of the program directory; nullptr: no printer set
    const char* warning;
  } cases[] = {
      {nullptr, "    ACHTUNG! KEIN DRUCKER EINGESTELLT (printer IN SAPIENTRON.INI) !    "},
      {"fehlt/druck.prn", "  ACHTUNG! DER DRUCKER IST AUSGESCHALTET ODER KEIN PAPIER VORHANDEN !  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.warning);
    if (c.printer) UsePrinterFile(c.printer);
    EXPECT_EQ(Run("snapshot\ntext d\nsnapshot\nSpace\n", [] { trainer::ShowResultsList(); }),
              console::kExitKeysExhausted);
    auto shots = backend_->Snapshots();
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(testsupport::ParseScreenFile(shots[1])[0].Text(23, 5, 71), c.warning);
    EXPECT_EQ(testsupport::ParseScreenFile(shots[1])[0].Attr(23, 5), 207);
    EXPECT_EQ(console::FormatSnapshot(console::Screen()), shots[0]);
  }
  EXPECT_FALSE(dir_.Exists("druck.prn"));
}

}  // namespace
