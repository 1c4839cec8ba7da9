/*
 * Pins down the text form in which question records are exchanged, from writing through checking
 * to reading back. OhmRecord supplies a filled record for the writer and round-trip tests, and
 * File builds small hand-made inputs for the reader and the checker. The reader tests cover
 * section limits, parameter errors and what a reader object carries from one record or file to the
 * next; the checker tests cover the counting of control lines.
 */
#include <gtest/gtest.h>

#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank_fixture.h"
#include "services/cp437.h"

namespace {

using namespace bank;

// A real question of the kind a teacher writes, with umlauts, a decimal
// answer, 2 points and a full explanation.
BankRecord OhmRecord() {
  BankRecord r = BlankBankRecord();
  const char* lines[] = {
      "Ein Widerstand von 50 Ohm liegt an einer Spannung von 625 Volt.",
      "Wie groß ist der Strom in Ampere?",
      "",
      "Geben Sie das Ergebnis mit einer Nachkommastelle an (z. B. 3,5).",
  };
  // Converted before fitting, because the width of 78 counts CP437 bytes and ß takes two bytes in
  // UTF-8.
  for (int k = 0; k < 4; ++k) r.question.textLines[k] = FitField(services::Utf8ToCp437(lines[k]), 78);
  r.question.questionLines = "2 ";
  r.question.answerLength = "5 ";
  r.question.highestChoice = "1 ";
  r.question.solution = FitField("12,5", 27);
  r.question.points = "2 ";
  const char* help[] = {
      "Nach dem Ohmschen Gesetz ist I = U / R.",
      "I = 625 V / 50 Ω = 12,5 A",
      "Das Ergebnis wird mit Komma oder Punkt eingegeben.",
  };
  for (int k = 0; k < 3; ++k) r.help.helpLines[k] = FitField(services::Utf8ToCp437(help[k]), 65);
  // Fills the last of the 15 explanation lines, so that losing or shifting the end of that section
  // shows up in the comparisons.
  r.help.helpLines[14] = std::string(65, '-');
  return r;
}

TEST(ExchangeWriting, ARecordIs42LinesOfFullWidth) {
  std::vector<std::string> lines = ExchangeRecordLines(OhmRecord(), 7);
  // The indexes below run up to 41, so a wrong count has to end the test here. The 42 lines are
  // the start line, 18 question lines, **, 5 parameters, the *# line, 15 explanation lines and !#.
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[0], "# 7 ");
  EXPECT_EQ(lines[1].size(), 78u);
  EXPECT_EQ(lines[18].size(), 78u);
  EXPECT_EQ(lines[19], "**");
  EXPECT_EQ(lines[20], "2 ");
  EXPECT_EQ(lines[23], FitField("12,5", 27));
  EXPECT_EQ(lines[24], "2 ");
  EXPECT_EQ(lines[25], "*# 7 ");
  EXPECT_EQ(lines[26].size(), 65u);
  EXPECT_EQ(lines[41], "!#");
  // The number in the start line is not held to a fixed width.
  EXPECT_EQ(ExchangeRecordLines(OhmRecord(), 123)[0], "# 123 ");
  std::string text = ExchangeRecordText(OhmRecord(), 7);
  EXPECT_TRUE(text.starts_with("# 7 \r\n"));
  EXPECT_TRUE(text.ends_with("!#\r\n"));
}

TEST(ExchangeRoundTrip, WrittenRecordsReadBackFieldForField) {
  BankRecord second = OhmRecord();
  second.question.textLines[0] = FitField("Welche Einheit hat die Spannung?", 78);
  second.question.answerLength = "1 ";
  second.question.highestChoice = "3 ";
  second.question.solution = FitField("2", 27);
  // Blank points have to come back as two blanks, not as a zero.
  second.question.points = "  ";
  // Each record text ends with its own CR LF, so two of them joined make a whole file.
  std::string file = ExchangeRecordText(OhmRecord(), 1) + ExchangeRecordText(second, 2);

  FileCheck check = CheckExchangeFile(file);
  EXPECT_EQ(check.result, FileCheckResult::kPassed);
  EXPECT_EQ(check.records(), 2);
  ExchangeReadResult read = ReadExchangeContent(file);
  EXPECT_FALSE(read.parameterError);
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[0], OhmRecord());
  EXPECT_EQ(read.records[1], second);
  EXPECT_EQ(QuestionBytes(read.records[0].question), QuestionBytes(OhmRecord().question));
  // The stored solution keeps the comma of 12,5; only the normalised text has a point.
  EXPECT_EQ(NormaliseSolution(read.records[0].question.solution).text, "12.5");
}

TEST(ExchangeRoundTrip, StrippedTrailingBlanksDoNoHarm) {
  std::string stripped;
  for (const std::string& line : ExchangeRecordLines(OhmRecord(), 1)) {
    // The start line shrinks to a bare # and blank lines become empty, so the reader must pad each
    // field to its full width again for the records to be equal.
    std::string s = line;
    while (!s.empty() && s.back() == ' ') s.pop_back();
    stripped += s + "\n";  // and an editor that writes LF only
  }
  ExchangeReadResult read = ReadExchangeContent(stripped);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0], OhmRecord());
}

// Builds a file from short lines joined by CR LF.
std::string File(std::initializer_list<const char*> lines) {
  std::string text;
  // The last line gets its CR LF too, so results can be joined with further text.
  for (const char* l : lines) text += std::string(l) + "\r\n";
  return text;
}

TEST(ExchangeReading, SectionLimitsAndControlLines) {
  // 19 question lines keep the first 18; 6 parameters keep the first 5.
  std::string file = "#\r\n";
  for (int k = 1; k <= 19; ++k) file += "Zeile " + std::to_string(k) + "\r\n";
  // The fourth parameter is the solution and the fifth the points. The sixth, 9, must neither
  // replace the points nor slip into the explanation.
  file += File({"**", "1", "1", "3", "2", "1", "9", "*#", "Hilfe", "!#"});
  ExchangeReadResult read = ReadExchangeContent(file);
  ASSERT_FALSE(read.parameterError);
  ASSERT_EQ(read.records.size(), 1u);
  const BankRecord& r = read.records[0];
  EXPECT_EQ(r.question.textLines[17], FitField("Zeile 18", 78));
  EXPECT_EQ(r.question.points, "1 ");
  EXPECT_EQ(r.question.solution, FitField("2", 27));
  EXPECT_EQ(r.help.helpLines[0], FitField("Hilfe", 65));
  EXPECT_EQ(r.help.helpLines[1], std::string(65, ' '));
}

TEST(ExchangeReading, CasesOfTheRules) {
  struct Case {
    const char* name;
    std::string file;
    std::size_t stored;
    bool parameterError;
    int errorLine;
  } cases[] = {
      {"four parameters stop at the line before Hilfstext",
       File({"# 1 ", "Frage", "**", "1", "1", "3", "2", "*# 1 ", "Hilfe", "!#"}), 0, true, 7},
      {"an error in the second record keeps the first",
       File({"#", "a", "**", "1", "1", "1", "1", "1", "*#", "!#", "#", "b", "**", "1", "*#", "!#"}), 1, true, 14},
      {"Hilfstext without any Parameter line", File({"#", "a", "*#", "!#"}), 0, true, 2},
      {"record without parameters and explanation is stored", File({"#", "Frage", "!#"}), 1, false, 0},
      {"Satzende after Satzende stores a blank record", File({"#", "a", "!#", "!#"}), 2, false, 0},
      {"unclosed record is not stored", File({"#", "a", "**", "1", "1", "1", "1", "1"}), 0, false, 0},
      {"content between records is ignored", File({"#", "a", "!#", "Notiz", "", "#", "b", "!#"}), 2, false, 0},
      {"a Ctrl-Z ends the file", File({"#", "a", "!#"}) + "\x1a" + File({"#", "b", "!#"}), 1, false, 0},
  };
  // The case name goes with each expectation, and a failed one does not keep the later cases from
  // running.
  for (const Case& c : cases) {
    ExchangeReadResult read = ReadExchangeContent(c.file);
    EXPECT_EQ(read.records.size(), c.stored) << c.name;
    EXPECT_EQ(read.parameterError, c.parameterError) << c.name;
    EXPECT_EQ(read.errorLine, c.errorLine) << c.name;
  }
}

TEST(ExchangeReading, AnUnclosedRecordLeavesItsLinesToTheNext) {
  // A new # returns to the first question line but does not blank the lines already read: neu 1
  // replaces alt 1, while alt 2 stays in the second line of the stored record.
  ExchangeReadResult read = ReadExchangeContent(File({"#", "alt 1", "alt 2", "#", "neu 1", "!#"}));
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].question.textLines[0], FitField("neu 1", 78));
  EXPECT_EQ(read.records[0].question.textLines[1], FitField("alt 2", 78));
}

TEST(ExchangeReading, TheRunKeepsItsRecordCounterAcrossFiles) {
  ExchangeReader reader = MakeExchangeReader();
  std::string three = File({"#", "a", "!#", "#", "b", "!#", "#", "c", "!#"});
  std::string two = File({"#", "d", "!#", "#", "e", "!#"});
  EXPECT_EQ(ReadExchangeContent(reader, three).records.size(), 3u);
  EXPECT_EQ(reader.recordCounter, 3);
  // Taken between the two reads, since the second one moves the counter on from 3 to 5.
  int firstOfSecond = reader.recordCounter + 1;
  EXPECT_EQ(ReadExchangeContent(reader, two).records.size(), 2u);
  EXPECT_EQ(firstOfSecond, 4);
  EXPECT_EQ(reader.recordCounter, 5);
  // The line number starts again with each file; carried on from the 9 lines of the first it would
  // be 15.
  EXPECT_EQ(reader.lineNumber, 6);  // lines of the current file
}

// The record count is the number of lines starting with #, which is why #Hashtag makes it 2
// although the file holds one record. Text after the control characters does not matter, so
// #irgendwas and !#x still count.
TEST(ExchangeCheck, CountsTheFourControlLines) {
  struct Case {
    const char* name;
    std::string file;
    FileCheckResult result;
    int records;
  } cases[] = {
      {"exporter output", ExchangeRecordText(OhmRecord(), 1) + ExchangeRecordText(OhmRecord(), 2),
       FileCheckResult::kPassed, 2},
      {"first line without #", "Notiz\r\n" + ExchangeRecordText(OhmRecord(), 1), FileCheckResult::kNoRecordStart, 0},
      {"empty file", "", FileCheckResult::kNoRecordStart, 0},
      {"first line *# is not a record start", File({"*#", "**", "#", "!#"}), FileCheckResult::kNoRecordStart, 0},
      {"a text line starting with # breaks the count",
       File({"#", "#Hashtag", "**", "1", "1", "1", "1", "1", "*#", "!#"}), FileCheckResult::kControlMismatch, 2},
      {"missing Satzende", File({"#", "**", "*#"}), FileCheckResult::kControlMismatch, 1},
      {"record number is never read", File({"#irgendwas", "**", "*#", "!#x"}), FileCheckResult::kPassed, 1},
      {"content between records does not count", File({"#", "**", "*#", "!#", "Text", "#", "**", "*#", "!#"}),
       FileCheckResult::kPassed, 2},
  };
  for (const Case& c : cases) {
    FileCheck check = CheckExchangeFile(c.file);
    EXPECT_EQ(check.result, c.result) << c.name;
    // Without a record start only the result is compared; the 0 in those rows is not tested.
    if (c.result != FileCheckResult::kNoRecordStart) {
      EXPECT_EQ(check.records(), c.records) << c.name;
    }
  }
}

// The kind depends on the first two characters at most: *** is still a parameter line, a single *
// or ! is content, and a blank before # makes the line content as well.
TEST(ExchangeLines, ClassifyTestsHilfstextFirst) {
  struct Case {
    const char* line;
    LineKind kind;
  } cases[] = {{"*#", LineKind::kHilfstext}, {"*# 7 ", LineKind::kHilfstext}, {"#", LineKind::kSatzanfang},
               {"# 7 ", LineKind::kSatzanfang}, {"#*", LineKind::kSatzanfang}, {"**", LineKind::kParameter},
               {"***", LineKind::kParameter},  {"!#", LineKind::kSatzende},    {"!", LineKind::kContent},
               {"*", LineKind::kContent},      {"", LineKind::kContent},       {" #", LineKind::kContent}};
  for (const Case& c : cases) EXPECT_EQ(ClassifyLine(c.line), c.kind) << c.line;
  EXPECT_EQ(ExchangeFileName(16), "THEMA16.ASC");
}

}  // namespace
