// The results log as CSV, read back by Python's csv module; the filters by
// learner and date range; and the rule that an export replaces only files
// it wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "exchange/csvexport.h"
#include "exchange/resultscsv.h"
#include "exchange_testing.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "trainer/results/resultslog.h"
#include "viewer_testing.h"

namespace {

using exchangetest::Austausch;

// The log line of session i of a long log: names and titles with the
// separator, quotes and umlauts among them, some sessions without a grade.
trainer::LogRecord Session(int i) {
  static const std::string kNames[] = {"Meier", "Müller"_cp, "A;B", "Zitat\"X", "Ölmann"_cp};
  static const std::string kTitles[] = {"THEMA 3", "Erdkunde, 1", "Physik;Teil", "\"Zitat\""};
  trainer::LogRecord r;
  r.userName = kNames[i % 5];
  r.date = (i % 28 + 1 < 10 ? "0" : "") + std::to_string(i % 28 + 1) + "." + (i % 12 + 1 < 10 ? "0" : "") +
           std::to_string(i % 12 + 1) + (i % 2 ? ".95" : ".03");
  r.time = "10:42";
  r.title = kTitles[i % 4];
  r.questions = " " + std::to_string(i % 99 + 1);
  r.duration = "00:12:07";
  r.errors = " " + std::to_string(i % 20) + " ";
  r.points = " " + std::to_string(i % 300);
  r.grade = i % 7 == 6 ? "" : std::to_string(i % 6 + 1);
  return r;
}

// The row that session i must give, field by field (UTF-8).
std::vector<std::string> ExpectedRow(int i) {
  const trainer::LogRecord r = Session(i);
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  return {services::Cp437ToUtf8(r.userName),
          r.date.substr(0, 6) + (r.date.substr(6) == "95" ? "1995" : "2003"),
          r.time,
          services::Cp437ToUtf8(r.title),
          trimmed(r.questions),
          r.duration,
          trimmed(r.errors),
          trimmed(r.points),
          "",
          r.grade};
}

class ResultsCsv : public testsupport::InProgramDir {
 protected:
  void WriteLog(int lines) {
    std::string plain;
    for (int i = 0; i < lines; ++i) plain += trainer::FormatLogLine(Session(i)) + "\r\n";
    services::ReloadSettings();
    ASSERT_TRUE(services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey));
  }
  // The rows of a CSV file as Python's csv module reads it: one line per
  // row, its fields separated by a unit separator.
  std::vector<std::vector<std::string>> PythonRows(const std::string& csvFile) {
    dir_.Write("read.py",
               "import csv, sys\n"
               "raw = open(sys.argv[1], 'rb').read()\n"
               "assert raw.startswith(b'\\xef\\xbb\\xbf'), 'no byte order mark'\n"
               "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
               "    for row in csv.reader(f, delimiter=';', strict=True):\n"
               "        sys.stdout.write('\\x1f'.join(row) + '\\n')\n");
    EXPECT_EQ(
        viewertest::RunTool({"/usr/bin/python3", dir_.File("read.py"), dir_.File(csvFile)}, dir_.File("rows.txt")), 0);
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : exchangetest::Lines(dir_.Read("rows.txt"))) {
      std::vector<std::string> fields(1);
      for (char c : line) {
        if (c == '\x1f')
          fields.emplace_back();
        else
          fields.back() += c;
      }
      rows.push_back(fields);
    }
    return rows;
  }
};

TEST_F(ResultsCsv, ALogOf100000LinesReadsBackRowByRow) {
  constexpr int kLines = 100000;
  WriteLog(kLines);
  exchangetest::Run run = Austausch({"ergebnisse", "ergebnis.csv"});
  ASSERT_EQ(run.status, 0) << run.report;
  EXPECT_NE(run.report.find("100000 Sitzungen"), std::string::npos) << run.report;
  const auto rows = PythonRows("ERGEBNIS.CSV");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLines) + 1);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"Name", "Datum", "Uhrzeit", "Thema", "Fragen", "Dauer", "Fehler",
                                               "Punkte", "Punkte möglich", "Note"}));
  for (int i = 0; i < kLines; ++i)
    if (rows[static_cast<std::size_t>(i) + 1] != ExpectedRow(i)) {
      ADD_FAILURE() << "row " << i + 1 << " differs";
      EXPECT_EQ(rows[static_cast<std::size_t>(i) + 1], ExpectedRow(i));
      break;
    }
}

TEST_F(ResultsCsv, OneLearnerOrOneDateRange) {
  WriteLog(200);
  const struct {
    std::vector<std::string> options;
    bool (*wanted)(int);
  } cases[] = {
      {{"--name=Müller"}, [](int i) { return i % 5 == 1; }},
      // Names that differ only in case are one learner.
      {{"--name=öLMANN"}, [](int i) { return i % 5 == 4; }},
      {{"--name=A;B"}, [](int i) { return i % 5 == 2; }},
      // Sessions of 1995 between 01.03. and 15.06.
      {{"--von=01.03.1995", "--bis=15.06.1995"},
       [](int i) {
         const int day = i % 28 + 1, month = i % 12 + 1;
         return i % 2 == 1 && month * 100 + day >= 301 && month * 100 + day <= 615;
       }},
      {{"--von=01.01.2000"}, [](int i) { return i % 2 == 0; }},
      {{"--name=Meier", "--bis=31.12.99"}, [](int i) { return i % 5 == 0 && i % 2 == 1; }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"ergebnisse", "auszug.csv", "--ueberschreiben"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    exchangetest::Run run = Austausch(args);
    ASSERT_EQ(run.status, 0) << run.report;
    std::vector<std::vector<std::string>> expected;
    for (int i = 0; i < 200; ++i)
      if (c.wanted(i)) expected.push_back(ExpectedRow(i));
    auto rows = PythonRows("AUSZUG.CSV");
    ASSERT_FALSE(rows.empty());
    rows.erase(rows.begin());
    EXPECT_EQ(rows, expected) << c.options[0];
  }
  for (const char* bad : {"--von=31.02.1995", "--bis=1995-03-01", "--von=1.3.95"}) {
    exchangetest::Run run = Austausch({"ergebnisse", "auszug.csv", "--ueberschreiben", bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.report.find("kein Datum"), std::string::npos) << run.report;
  }
}

// Texts that a spreadsheet would read as formulas stay texts: an
// apostrophe in front of a cell that starts with = + - or @.
TEST(ResultsCsvCells, FormulasStayText) {
  struct Case {
    const char* name;
    const char* cell;
  };
  for (const Case& c : {Case{"=1+1", "'=1+1"}, Case{"+49", "'+49"}, Case{"-Max", "'-Max"}, Case{"@Eva", "'@Eva"},
                        Case{"Eva", "Eva"}, Case{"=a;b", "\"'=a;b\""}}) {
    trainer::LogRecord r{c.name, "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07", " 3 ", " 17", "2"};
    const exchange::CsvResult csv = exchange::ResultsCsv(trainer::FormatLogLine(r) + "\r\n", {});
    const std::string& text = csv.text;
    const std::size_t row = text.find("\r\n") + 2;  // after the header
    const std::string cell = std::string(c.cell) + ";";
    EXPECT_EQ(text.substr(row, cell.size()), cell) << c.name;
  }
}

// The row of a log line, cell by cell: lines in the trainer's columns whose
// cells are copied as they stand and lines that need quotes, UTF-8, an
// apostrophe, the rule of the log for numbers or are cut short.
TEST(ResultsCsvCells, RowsOfLogLines) {
  struct Case {
    trainer::LogRecord record;
    const char* row;
  };
  const Case cases[] = {
      {{"Meier", "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07", " 3 ", " 17", "2"},
       "Meier;24.03.1995;10:42;THEMA 3;20;00:12:07;3;17;;2"},
      {{"Eva Maria", "01.01.05", " 9:05", "  Physik  ", "007", "01:00:00", "  0", "   ", ""},
       "Eva Maria;01.01.2005;9:05;Physik;7;01:00:00;0;;;"},
      {{"M\x81ller", "24.03.95", "10:42", "Erdkunde; 1", " 20", "00:12:07", " 3 ", " 17", "2"},
       "Müller;24.03.1995;10:42;\"Erdkunde; 1\";20;00:12:07;3;17;;2"},
      {{"Eva", "24.03.95", "10:42", "-Teil", " 20", "00:12:07", " 3 ", " 17", "2"},
       "Eva;24.03.1995;10:42;'-Teil;20;00:12:07;3;17;;2"},
      {{"Zitat\"X", "31.02.95", "10:42", "T", " 1", "00:00:07", " 1 ", " 1", "6"},
       "\"Zitat\"\"X\";31.02.95;10:42;T;1;00:00:07;1;1;;6"},
  };
  for (const Case& c : cases) {
    const std::string text = exchange::ResultsCsv(trainer::FormatLogLine(c.record) + "\r\n", {}).text;
    EXPECT_EQ(text.substr(exchange::kCsvHeader.size()), std::string(c.row) + "\r\n") << c.row;
  }
  // Number fields that are not a few digits between blanks are read by the
  // rule of the log.
  const trainer::LogRecord odd{"Eva", "24.03.95", "10:42", "T", " 1.5", "00:12:07", " 1 4", " 17", "2"};
  EXPECT_EQ(exchange::ResultsCsv(trainer::FormatLogLine(odd), {}).text.substr(exchange::kCsvHeader.size()),
            "Eva;24.03.1995;10:42;T;" + std::to_string(trainer::LogNumber("1.5")) + ";00:12:07;" +
                std::to_string(trainer::LogNumber("1 4")) + ";17;;2\r\n");
  // A line cut short after the date, and one of a single name.
  const std::string shortLines = exchange::ResultsCsv("Eva           24.03.95\r\nHans\n", {}).text;
  EXPECT_EQ(shortLines.substr(exchange::kCsvHeader.size()), "Eva;24.03.1995;;;;;;;;\r\nHans;;;;;;;;;\r\n");
}

// The log cut into stretches for several threads gives the file that the
// whole log converted at once gives, wherever the stretches end: lines
// across their ends, a line longer than a stretch and its overhang, lines
// ended by LF alone, empty lines and a last line without its end.
TEST_F(ResultsCsv, StretchesGiveTheRowsOfTheWholeLog) {
  std::string plain;
  for (int i = 0; i < 400; ++i) {
    plain += trainer::FormatLogLine(Session(i));
    plain += i % 37 == 5 ? "\n" : "\r\n";
    if (i % 53 == 7) plain += "\r\n";
    if (i == 100) plain += trainer::FormatLogLine(Session(i)) + std::string(9000, 'x') + "\r\n";
    if (i == 200) plain += "Kurz 24.03.95\r\n";
  }
  plain += trainer::FormatLogLine(Session(400));
  services::ReloadSettings();
  ASSERT_TRUE(services::WriteScrambled("MASTER.DAX", plain, services::GetSettings().scrambleKey));
  services::ScrambledSnapshot log;
  ASSERT_TRUE(log.Open("MASTER.DAX", services::GetSettings().scrambleKey));
  exchange::CsvFilter some;
  some.name = "m\x81ller";
  some.from = 19950301;
  for (const exchange::CsvFilter& filter : {exchange::CsvFilter{}, some}) {
    const exchange::CsvResult whole = exchange::ResultsCsv(plain, filter);
    for (std::size_t stretch : {std::size_t{1}, std::size_t{7}, std::size_t{114}, std::size_t{115}, std::size_t{116},
                                std::size_t{4000}, std::size_t{5000}, exchange::kCsvStretch}) {
      exchange::ExportFile file;
      ASSERT_EQ(file.Open("AUS.CSV", exchange::kCsvHeader, true), exchange::WriteOutcome::kWritten);
      const exchange::CsvExport csv = exchange::WriteResultsCsv(log, filter, file, stretch);
      ASSERT_TRUE(csv.read && csv.written);
      ASSERT_EQ(file.Commit(), exchange::WriteOutcome::kWritten);
      EXPECT_EQ(csv.rows, whole.rows) << stretch;
      EXPECT_EQ(csv.undated, whole.undated) << stretch;
      EXPECT_TRUE(dir_.Read("AUS.CSV") == whole.text) << "stretch " << stretch;
    }
    EXPECT_GT(whole.rows, filter.name.empty() ? 400 : 10);
  }
}

// A CSV that cannot be written whole (the file size limit of the process
// stops it after 1 MB, while the threads are still converting) is not put
// in place: the export says so, ends, and leaves no file behind.
TEST_F(ResultsCsv, ACsvThatCannotBeWrittenWholeIsNotPutInPlace) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "prlimit (util-linux) is missing";
  WriteLog(100000);
  const int status = viewertest::RunTool(
      {"/bin/sh", "-c", "trap '' XFSZ; exec /usr/bin/timeout 60 /usr/bin/prlimit --fsize=1000000 \"$0\" ergebnisse noten.csv",
       testsupport::BinDir() + "/austausch"},
      dir_.File("report.txt"));
  EXPECT_EQ(status, 1);
  const std::string report = dir_.Read("report.txt");
  EXPECT_NE(report.find("noten.csv konnte nicht geschrieben werden"), std::string::npos) << report;
  EXPECT_EQ(report.find("Sitzungen"), std::string::npos) << report;
  std::vector<std::string> left;
  for (const auto& [file, content] : exchangetest::Snapshot(dir_))
    if (file != "MASTER.DAX" && file != "report.txt" && file != "read.py") left.push_back(file);
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST(DateKey, TwoDigitYearsAreTheYearsOfTheLog) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"24.03.95", 19950324},       {"01.01.80", 19800101},    {"31.12.79", 20791231},     {"29.02.96", 19960229},
      {"29.02.1900", std::nullopt}, {"29.02.2000", 20000229},  {"32.01.95", std::nullopt}, {"24.3.95", std::nullopt},
      {"24.03.1995", 19950324},     {"        ", std::nullopt}};
  for (const auto& [text, key] : cases) EXPECT_EQ(exchange::DateKey(text), key) << text;
}

// Every export writes a new file, replaces a file it wrote, and leaves a
// file of that name it did not write alone unless told to replace it.
TEST_F(ResultsCsv, AnExportReplacesOnlyAFileItWrote) {
  WriteLog(3);
  exchangetest::CopyDemoBank(dir_);
  std::vector<std::string> files;
  for (const auto& [file, content] : exchangetest::Snapshot(dir_)) files.push_back(file);
  for (const char* mode : {"gift", "moodle", "ergebnisse"}) {
    const std::string name = std::string("AUS.") + mode;
    files.push_back(name);
    dir_.Write(name, "Notizen des Lehrers\r\n");
    exchangetest::Run refused = Austausch({mode, name});
    EXPECT_EQ(refused.status, 1) << mode;
    EXPECT_NE(refused.report.find("stammt nicht von diesem Export"), std::string::npos) << refused.report;
    EXPECT_EQ(dir_.Read(name), "Notizen des Lehrers\r\n") << mode;

    ASSERT_EQ(Austausch({mode, name, "--ueberschreiben"}).status, 0) << mode;
    const std::string written = dir_.Read(name);
    EXPECT_NE(written, "Notizen des Lehrers\r\n") << mode;
    // A second run replaces its own file without being told.
    dir_.Write(name, written + "\r\n");
    ASSERT_EQ(Austausch({mode, name}).status, 0) << mode;
    EXPECT_EQ(dir_.Read(name), written) << mode;
  }
  // Nothing but the files themselves is left in the directory (no
  // temporary file of a write).
  std::sort(files.begin(), files.end());
  std::vector<std::string> left;
  for (const auto& [file, content] : exchangetest::Snapshot(dir_)) left.push_back(file);
  EXPECT_EQ(left, files);
}

}  // namespace
