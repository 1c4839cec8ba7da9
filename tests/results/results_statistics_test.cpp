// The statistics screen: log totals, topic shares from the personal error
// file, the 200-number rule, help, deletion and the range error.
#include <sys/stat.h>

#include "results_fixture.h"
#include "trainer/results/statistics.h"

namespace {

using resultstest::LogLineOf;

class StatisticsTest : public resultstest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    dir_.Write("THEMEN.DAX", "10  1    Grundlagen\r\n30  11   Schaltungen\r\n60  31   Messtechnik\r\n");
  }
  void WriteErrors(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text.append(" ").append(std::to_string(n)).append(" \r\n");
    dir_.Write("MEIER.FEH", text);
  }
  static std::string Blocks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "█";
    return s;
  }
};

TEST_F(StatisticsTest, LogTotalsOfTheUser) {
  // Lines of Schulz stand before and after those of Meier, so a period taken from the wrong line
  // shows in the dates.
  WriteLog({LogLineOf("Schulz", "6", "01:00:00", " 9 ", " 50", " 1", "01.01.95"),
            LogLineOf("Meier", "1", "00:10:00", " 0 ", " 20", " 30", "02.01.95"),
            LogLineOf("Meier", "2", "00:10:00", " 3 ", " 20", " 25", "03.01.95"),
            LogLineOf("Meier", "2", "00:10:00", " 4 ", " 20", " 24", "04.01.95"),
            LogLineOf("Meier", "3", "00:10:00", " 5 ", " 20", " 20", "05.01.95"),
            LogLineOf("Schulz", "6", "01:00:00", " 9 ", " 50", " 1", "06.01.95")});
  EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
  // Meier has four lines of ten minutes each. The second fields 1, 2, 2 and 3 average 8 / 4 =
  // 2.00, the fifth fields add up to 4 * 20 = 80 and the fourth to 0 + 3 + 4 + 5 = 12.
  EXPECT_EQ(Text(11, 15, 2), " 4");
  EXPECT_EQ(Text(13, 16, 8), "00:40:00");
  EXPECT_EQ(Text(19, 15, 5), " 2.00");
  EXPECT_EQ(Text(15, 15, 3), " 80");
  EXPECT_EQ(Text(17, 15, 3), " 12");
  // From the user's first line to the last line of the log, whoever's.
  EXPECT_EQ(Text(9, 16, 19), "02.01.95 - 06.01.95");
  EXPECT_EQ(console::ScreenAttrAt(9, 16), 112);
  // The overview user sums every line.
  trainer::Trainer().currentUser = "@@SA";
  EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Text(11, 15, 2), " 6");
  // Two hours from the lines of Schulz and 40 minutes from those of Meier.
  EXPECT_EQ(Text(13, 16, 8), "02:40:00");
  EXPECT_EQ(Text(9, 16, 19), "01.01.95 - 06.01.95");
}

// A log summed in stretches at once gives the totals of one pass over it:
// the first date of the user's first line, the date of the log's last
// line, also where a stretch holds none of the user's lines or ends on an
// empty line.
TEST_F(StatisticsTest, StretchesAddUpToTheTotalsOfOnePass) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) {
    const std::string day = std::string(i % 28 < 9 ? "0" : "").append(std::to_string(1 + i % 28)).append(".02.95");
    const std::string user = i >= 700 && i < 2900 && i % 7 == 3 ? "Meier" : "Schulz";
    const std::string duration = std::string("00:0").append(std::to_string(i % 10)).append(":30");
    const std::string errors = std::string(" ").append(std::to_string(i % 9)).append(" ");
    const std::string questions = std::string(" ").append(std::to_string(10 + i % 5));
    lines.push_back(i % 500 == 499 ? "" : LogLineOf(user, std::to_string(1 + i % 6), duration, errors, questions, " 25", day));
  }
  WriteLog(lines);
  std::string plain;
  for (const auto& l : lines) plain += l + "\r\n";
  for (const std::string user : {"Meier", "@@SA", "Niemand"}) {
    const trainer::LogTotals once = trainer::SumResultsLog(plain, user);
    for (std::size_t minStretch : {std::size_t{1}, std::size_t{50000}, trainer::kMinLogStretch}) {
      SCOPED_TRACE(user + " " + std::to_string(minStretch));
      const trainer::LogTotals parts = trainer::SumResultsLogFile(user, minStretch);
      EXPECT_TRUE(parts == once) << parts.sessions << " sessions, " << parts.seconds << " s, " << parts.firstDate
                                 << " - " << parts.lastDate;
    }
  }
  EXPECT_EQ(trainer::SumResultsLog(plain, "Meier").firstDate, "04.02.95");
  EXPECT_EQ(trainer::SumResultsLog(plain, "@@SA").lastDate, "");
}

TEST_F(StatisticsTest, UserWithoutLines) {
  WriteLog({LogLineOf("Schulz", "6", "01:00:00", " 9 ", " 50", " 1", "06.01.95")});
  EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
  EXPECT_EQ(Text(11, 15, 2), " 0");
  // With no line of the user the start date stays empty, while the end date still comes from the
  // last line of the log.
  EXPECT_EQ(Text(9, 16, 11), " - 06.01.95");
  EXPECT_EQ(Text(13, 16, 8), "00:00:00");
  EXPECT_EQ(Text(19, 15, 5), "     ");  // no average
}

TEST_F(StatisticsTest, TopicSharesOfTheRecurringErrors) {
  WriteLog({});
  // The single 17 gets no row and is left out of the divisor as well: 3 / 7 = 42.86 and 4 / 7 =
  // 57.14. Over all 8 numbers the shares would be 37.50 and 50.00.
  WriteErrors({5, 5, 5, 17, 40, 41, 41, 41});
  EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
  // Topics 1 and 3 have 3 or more errors (3 and 4 of 7); topic 2 has 1.
  EXPECT_EQ(Text(6, 47, 27), "Grundlagen                 ");
  EXPECT_EQ(Text(6, 75, 6), " 42.86");
  EXPECT_EQ(console::ScreenAttrAt(6, 47), 79);
  EXPECT_EQ(console::ScreenAttrAt(6, 75), 78);
  // Topic 3 moves up to the second row, as rows are given only to topics that are shown.
  EXPECT_EQ(Text(7, 47, 11), "Messtechnik");
  EXPECT_EQ(Text(7, 75, 6), " 57.14");
  EXPECT_EQ(Text(8, 47, 34), std::string(34, ' '));  // ANALYSE.SCR below
  EXPECT_TRUE(dir_.Exists("MEIER.FEH"));             // fewer than 200: kept
}

TEST_F(StatisticsTest, OnlyTheFirstTwoHundredNumbersCount) {
  WriteLog({});
  struct Case {
    int first, second;      // numbers in topic 1, then topic 2
    const char *share1, *share2;
    bool kept;
  } cases[] = {
      {150, 100, " 75.00", " 25.00", false},  // 250: 150 + 50 counted, file deleted
      {150, 50, " 75.00", " 25.00", false},   // exactly 200: deleted too
      {150, 49, " 75.38", " 24.62", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + c.second);
    std::vector<int> numbers(static_cast<std::size_t>(c.first), 5);
    // The numbers of topic 1 must come first. Of 250 numbers the limit then cuts 50 from topic 2
    // and leaves 150 / 200 = 75.00, where the whole file would give 60.00. With 199 numbers
    // nothing is cut: 150 / 199 = 75.38.
    numbers.insert(numbers.end(), static_cast<std::size_t>(c.second), 15);
    // Written anew for each case, since the run before may have deleted the file.
    WriteErrors(numbers);
    EXPECT_EQ(Run("", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
    EXPECT_EQ(Text(6, 75, 6), c.share1);
    EXPECT_EQ(Text(7, 75, 6), c.share2);
    EXPECT_EQ(dir_.Exists("MEIER.FEH"), c.kept);
  }
}

TEST_F(StatisticsTest, NumberOutsideEveryTopicRestartsTheTrainer) {
  WriteLog({});
  // 61 is one past the end of the last topic.
  WriteErrors({5, 61, 5});
  bool restarted = false;
  // The exception is caught inside the callback, so Run returns normally with 0. The snapshot
  // holds the message while it waits for a key, and Space lets the restart go ahead.
  int status = Run("snapshot\nSpace\n", [&] {
    try {
      trainer::ShowStatistics();
    } catch (const trainer::TrainerRestart&) {
      restarted = true;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(restarted);
  EXPECT_EQ(testsupport::ParseScreenFile(backend_->Snapshots().at(0))[0].Text(12, 5, 72),
            " FEHLER!!! VERMUTLICH IST DER THEMENBEREICH NICHT KORREKT DIMENSIONIERT.");
  EXPECT_NE(SnapshotRow(0, 13).find(" - BITTE MIT 'KONFIG.EXE' NACHSEHEN  - "), std::string::npos);
  EXPECT_EQ(Row(12), std::string(80, ' '));  // the screen is cleared for the start-up
}

TEST_F(StatisticsTest, HelpShowsTheFirstSevenLinesOfSahelp) {
  WriteLog({});
  std::string help;
  for (int i = 1; i <= 9; ++i) help += "Hilfezeile " + std::to_string(i) + "\r\n";
  dir_.Write("SAHELP.DAX", help);
  // The three snapshots show the statistics before the help, with the help open and after Space
  // has closed it.
  EXPECT_EQ(Run("snapshot\nF1\nsnapshot\nSpace\nsnapshot\n", [] { trainer::ShowStatistics(); }),
            console::kExitKeysExhausted);
  auto shots = backend_->Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  auto inHelp = testsupport::ParseScreenFile(shots[1])[0];
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(inHelp.Text(8 + i, 6, 12), "Hilfezeile " + std::to_string(i));
  EXPECT_EQ(inHelp.Attr(9, 6), 32);
  EXPECT_EQ(inHelp.Text(16, 6, 12), "────────────");  // line 8 is not shown: the box ends
  EXPECT_EQ(shots[2], shots[0]);                      // closed again after a key
}

// The help and the range error message wait by polling: a key typed right
// behind F1, or before the statistics open, is taken, not thrown away.
TEST_F(StatisticsTest, KeysTypedAheadCloseHelpAndMessage) {
  WriteLog({});
  dir_.Write("SAHELP.DAX", "Hilfezeile 1\r\n");
  // The script has no key after F1, so only the space handed over separately can close the box.
  EXPECT_EQ(Run("snapshot\nF1\n", [] { trainer::ShowStatistics(); }, {" "}, console::key::Extended(59)),
            console::kExitKeysExhausted);
  // The help box is closed again.
  EXPECT_EQ(console::FormatSnapshot(console::Screen()), backend_->Snapshots().at(0));

  WriteErrors({5, 61});
  bool restarted = false;
  // The script is empty here: the space typed ahead must answer the message, or the status would
  // not be 0.
  EXPECT_EQ(Run("",
                [&] {
                  try {
                    trainer::ShowStatistics();
                  } catch (const trainer::TrainerRestart&) {
                    restarted = true;
                  }
                },
                {" "}),
            0);
  EXPECT_TRUE(restarted);
}

TEST_F(StatisticsTest, MissingHelpGoesToTheErrorHandler) {
  WriteLog({});
  try {
    // The exception has to pass through both ShowStatistics and Run to arrive here; FAIL is
    // reached only if the missing file went unnoticed.
    Run("F1\n", [] { trainer::ShowStatistics(); });
    FAIL() << "no file error";
  } catch (const services::FileError& e) {
    EXPECT_EQ(e.code, services::kFileNotFound);
  }
}

TEST_F(StatisticsTest, F2DeletesThePersonalErrorFile) {
  WriteLog({});
  WriteErrors({5, 5, 5});
  // The first F2 deletes the file and the second finds none. Equal snapshots show that the shares
  // are not worked out again after the deletion.
  EXPECT_EQ(Run("snapshot\nF2\nsnapshot\nF2\nsnapshot\n", [] { trainer::ShowStatistics(); }),
            console::kExitKeysExhausted);
  EXPECT_FALSE(dir_.Exists("MEIER.FEH"));
  auto shots = backend_->Snapshots();
  ASSERT_EQ(shots.size(), 3u);
  // The figures stay as they were; a second F2 without a file does nothing.
  EXPECT_EQ(shots[1], shots[0]);
  EXPECT_EQ(shots[2], shots[0]);
  // Three errors in one topic make 100.00. Without this check, three screens without any share
  // would pass as equal too.
  EXPECT_NE(shots[0].find("100.00"), std::string::npos);
}

TEST_F(StatisticsTest, NameWithADirectoryPartReachesNoFileOutside) {
  WriteLog({});
  ASSERT_EQ(::mkdir(dir_.File("sub").c_str(), 0755), 0);
  // Three numbers of topic 1 would be enough for a share of 100.00 if this file were read, and F2
  // would delete it if the name were followed. The checks below cover both.
  dir_.Write("sub/Evil.feh", " 5 \r\n 5 \r\n 5 \r\n");
  trainer::Trainer().currentUser = "sub/Evil";
  EXPECT_EQ(Run("F2\n", [] { trainer::ShowStatistics(); }), console::kExitKeysExhausted);
  EXPECT_TRUE(dir_.Exists("sub/Evil.feh"));
  EXPECT_EQ(Text(6, 75, 6), "      ");
}

TEST_F(StatisticsTest, EscGivesBackTheScreenBefore) {
  WriteLog({LogLineOf("Meier", "2")});
  console::ScreenImage before{};
  EXPECT_EQ(Run("F5\ntext x\nEsc\n", [&] {
              // The text is printed before the image is taken, so the comparison needs real
              // content restored and not just an empty screen.
              console::PrintAt("Auswertung", 5, 5, 31);
              before = console::Screen();
              trainer::ShowStatistics();
            }),
            0);
  EXPECT_TRUE(console::Screen() == before);
}

TEST_F(StatisticsTest, WithoutTopicsTheScreenClosesAtOnce) {
  WriteLog({LogLineOf("Meier", "2")});
  dir_.Remove("THEMEN.DAX");
  console::ScreenImage before{};
  // The script is empty, so a status of 0 proves that no key was asked for.
  EXPECT_EQ(Run("", [&] {
              console::PrintAt("Auswertung", 5, 5, 31);
              before = console::Screen();
              trainer::ShowStatistics();
            }),
            0);
  EXPECT_TRUE(console::Screen() == before);
}

TEST_F(StatisticsTest, OnlyTheFirstSixteenTopicsTakePart) {
  std::string topics;
  // Topic t covers t * 10 - 9 to t * 10, padded to the same 4 and 5 columns as in SetUp. Topic 16
  // is thus 151 to 160 and topic 17 is 161 to 170.
  for (int t = 1; t <= 20; ++t)
    topics += std::to_string(t * 10) + std::string(t * 10 < 100 ? 2 : 1, ' ') + std::to_string(t * 10 - 9) +
              std::string(5 - std::to_string(t * 10 - 9).size(), ' ') + "Thema " + std::to_string(t) + "\r\n";
  dir_.Write("THEMEN.DAX", topics);
  WriteLog({});
  WriteErrors({155, 155, 155, 165, 165, 165});  // topics 16 and 17
  bool restarted = false;
  Run("Space\n", [&] {
    try {
      trainer::ShowStatistics();
    } catch (const trainer::TrainerRestart&) {
      restarted = true;
    }
  });
  EXPECT_TRUE(restarted);  // 165 lies in topic 17, which does not take part
}

}  // namespace
