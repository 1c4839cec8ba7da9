/*
 * Checks the fixed-length records of the question bank, from single bytes up to whole files. A
 * question takes 1439 bytes: 18 lines of 78, three parameters of 2, a solution of 27 and points of
 * 2. Help takes 975 bytes, 15 lines of 65. The tests first convert records to bytes and back, then
 * read, count and append them in files, and at last turn a stored question into the values a
 * session uses. Record numbers start at 1.
 */
#include <gtest/gtest.h>

#include "bank/records.h"
#include "bank_fixture.h"
#include "services/cp437.h"
#include "services/errors.h"

namespace {

using namespace bank;

// Builds a question whose texts carry its number, so a test can tell which record it got back. The
// solution alternates between "2" for odd and "1" for even numbers, and only question 2 has
// explicit points; the others leave the field blank.
testsupport::FixtureQuestion Fixture(int n) {
  testsupport::FixtureQuestion q;
  q.lines = {"Frage " + std::to_string(n), "", "1 = ja", "2 = nein"};
  q.questionLines = 2;
  q.answerLength = 1;
  q.highestChoice = 2;
  q.solution = std::to_string(n % 2 + 1);
  q.points = n == 2 ? "3" : "";
  q.help = {"Erklärung "_cp + std::to_string(n), "zweite Zeile"};
  return q;
}

TEST(RecordBytes, FieldsLieAtTheirOffsets) {
  // The fixture writer of the test support builds the bytes independently.
  std::string bytes = testsupport::QuestionRecordBytes(Fixture(2));
  ASSERT_EQ(bytes.size(), 1439u);
  QuestionRecord r = QuestionFromBytes(bytes);
  EXPECT_EQ(r.textLines[0], FitField("Frage 2", 78));
  EXPECT_EQ(r.textLines[17], std::string(78, ' '));
  EXPECT_EQ(r.questionLines, "2 ");
  EXPECT_EQ(r.answerLength, "1 ");
  EXPECT_EQ(r.highestChoice, "2 ");
  EXPECT_EQ(r.solution, FitField("1", 27));
  EXPECT_EQ(r.points, "3 ");
  // Writing the record again must give the very same bytes, so padding and field order are covered
  // as well as the values read.
  EXPECT_EQ(QuestionBytes(r), bytes);

  std::string help = testsupport::HelpRecordBytes(Fixture(2));
  HelpRecord h = HelpFromBytes(help);
  EXPECT_EQ(h.helpLines[1], FitField("zweite Zeile", 65));
  EXPECT_EQ(HelpBytes(h), help);
}

// Short fields are filled with blanks and long ones cut, so a record has its full length whatever
// its fields hold. The offsets follow from the widths: 18 * 78 = 1404 for the parameters, plus 6 =
// 1410 for the solution, plus 27 = 1437 for the points, where "123" is cut to "12".
TEST(RecordBytes, WritersCutAndFillEveryField) {
  QuestionRecord r;  // all fields empty
  r.textLines[0] = std::string(100, 'x');
  r.solution = "12,5";
  r.points = "123";
  std::string bytes = QuestionBytes(r);
  ASSERT_EQ(bytes.size(), 1439u);
  EXPECT_EQ(bytes.substr(0, 78), std::string(78, 'x'));
  EXPECT_EQ(bytes.substr(78, 78), std::string(78, ' '));
  EXPECT_EQ(bytes.substr(1404, 6), std::string(6, ' '));
  EXPECT_EQ(bytes.substr(1410, 27), FitField("12,5", 27));
  EXPECT_EQ(bytes.substr(1437), "12");
  EXPECT_EQ(HelpBytes(HelpRecord{}), std::string(975, ' '));
  EXPECT_EQ(QuestionFileContent({r, r}).size(), 2u * 1439);
}

TEST(RecordBytes, AShortRecordIsBlankFilled) {
  QuestionRecord r = QuestionFromBytes("abc");
  EXPECT_EQ(r.textLines[0], FitField("abc", 78));
  EXPECT_EQ(r.points, "  ");
  QuestionRecord expected = BlankQuestion();
  expected.textLines[0] = FitField("abc", 78);
  EXPECT_EQ(r, expected);
  EXPECT_EQ(HelpFromBytes(std::string(70, 'h')).helpLines[1], "hhhhh" + std::string(60, ' '));
}

class BankFiles : public InProgramDir {};

// The length is divided by 1439 and the rest ignored: 3 * 1439 + 100 bytes still count as 3.
// Keyword records differ, because their count is rounded.
TEST_F(BankFiles, QuestionCountIsTheNumberOfWholeRecords) {
  struct Case {
    std::size_t length;
    int count;
  } cases[] = {{0, 0}, {1000, 0}, {1439, 1}, {2 * 1439, 2}, {3 * 1439 + 100, 3}};
  for (const Case& c : cases) {
    dir_.Write("fragen.dax", std::string(c.length, ' '));
    EXPECT_EQ(QuestionCount(), c.count) << c.length;
  }
  // A missing bank counts as 0 questions without an error, whereas reading a question from it
  // throws.
  dir_.Remove("fragen.dax");
  EXPECT_EQ(QuestionCount(), 0);
}

TEST_F(BankFiles, ReadQuestionReportsBadNumbersAndAMissingBank) {
  EXPECT_FILE_ERROR(ReadQuestion(1), services::kFileNotFound);
  std::string content;
  for (int n = 1; n <= 3; ++n) content += testsupport::QuestionRecordBytes(Fixture(n));
  dir_.Write("FRAGEN.DAX", content + std::string(100, 'z'));  // a trailing partial record
  // Number 4 would start inside the 100 trailing bytes; a partial question is refused, not filled
  // with blanks.
  for (int n : {-1, 0, 4, 5}) EXPECT_FILE_ERROR(ReadQuestion(n), services::kBadRecordNumber);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(ReadQuestion(n).textLines[0], FitField("Frage " + std::to_string(n), 78));
}

// Help is read more leniently than questions: a partial record is filled with blanks, and any
// number past the end gives a blank record, so a bank may have fewer help texts than questions.
// Number 0 is still an error.
TEST_F(BankFiles, ReadHelpGivesBlankRecordsBeyondTheEnd) {
  EXPECT_FILE_ERROR(ReadHelp(1), services::kFileNotFound);
  dir_.Write("help.dax", testsupport::HelpRecordBytes(Fixture(1)) + "Rest");
  EXPECT_EQ(ReadHelp(1).helpLines[0], FitField("Erklärung 1"_cp, 65));
  EXPECT_EQ(ReadHelp(2).helpLines[0], FitField("Rest", 65));  // the partial record's bytes
  EXPECT_EQ(ReadHelp(2).helpLines[1], std::string(65, ' '));
  EXPECT_EQ(ReadHelp(3), BlankHelp());
  EXPECT_EQ(ReadHelp(999), BlankHelp());
  EXPECT_FILE_ERROR(ReadHelp(0), services::kBadRecordNumber);
}

TEST_F(BankFiles, AppendStartsAfterTheLastWholeRecord) {
  QuestionRecord a = QuestionFromBytes(testsupport::QuestionRecordBytes(Fixture(1)));
  QuestionRecord b = QuestionFromBytes(testsupport::QuestionRecordBytes(Fixture(2)));
  ASSERT_TRUE(AppendQuestion("copFRAGN.DAX", a));  // created
  // The 7 extra bytes stand for a broken last record. The next append starts at 1 * 1439, the end
  // of the last whole record, and overwrites them, so the records stay aligned.
  dir_.Write("COPFRAGN.DAX", dir_.Read("COPFRAGN.DAX") + "partial");
  ASSERT_TRUE(AppendQuestion("copfragn.dax", b));
  EXPECT_EQ(dir_.Read("COPFRAGN.DAX"), QuestionBytes(a) + QuestionBytes(b));
  EXPECT_EQ(QuestionCountOf("copfragn.dax"), 2);
  EXPECT_EQ(ReadQuestion("copfragn.dax", 2), b);

  HelpRecord h = BlankHelp();
  h.helpLines[14] = FitField("Ende", 65);
  ASSERT_TRUE(AppendHelp("HELP.DAX", h));
  ASSERT_TRUE(AppendHelp("HELP.DAX", h));
  EXPECT_EQ(dir_.Read("HELP.DAX").size(), 2u * 975);
  EXPECT_EQ(ReadHelp(2), h);

  ASSERT_TRUE(WriteQuestionFile("FRAGEN.DAX", {b, a, b}));
  EXPECT_EQ(QuestionCount(), 3);
  EXPECT_EQ(ReadQuestion(2), a);
}

// A value of 0 in one of the three parameters or a blank solution makes a question unusable;
// points of 0 do not. When the solution holds a separator, the answer length comes from the
// prepared text: "12,5" becomes "12.5", so the stored 2 turns into 4. The usable flag still goes
// by the stored field, so "1,5" with a blank length gets 3 but stays unusable. A line count of
// ".5" is kept as 0.5 and passes.
TEST(PrepareQuestion, ReadsTheParametersAsTheSessionDoes) {
  struct Case {
    const char *p1, *p2, *p3, *solution, *points;
    double questionLines;
    int answerLength, highestChoice, pointsValue;
    const char* prepared;
    bool usable;
  } cases[] = {
      {"2 ", "1 ", "4 ", "3", "  ", 2, 1, 4, 1, "3", true},
      {"18", "1 ", "3 ", "1", " 3", 18, 1, 3, 3, "1", true},
      {"1 ", "2 ", "1 ", "12,5", "2 ", 1, 4, 1, 2, "12.5", true},  // input as long as 12.5
      {"1 ", "10", "1 ", "Ohm sches", "  ", 1, 10, 1, 1, "Ohmsches", true},
      {"0 ", "1 ", "3 ", "1", "  ", 0, 1, 3, 1, "1", false},
      {"1 ", "  ", "3 ", "1", "  ", 1, 0, 3, 1, "1", false},
      {"1 ", "1 ", "0 ", "1", "  ", 1, 1, 0, 1, "1", false},
      {"1 ", "1 ", "3 ", "   ", "  ", 1, 1, 3, 1, "", false},
      {"1 ", "  ", "3 ", "1,5", "  ", 1, 3, 3, 1, "1.5", false},  // parameter 2 blank as stored
      {".5", "1 ", "3 ", "1", "x ", 0.5, 1, 3, 0, "1", true},
  };
  for (const Case& c : cases) {
    QuestionRecord r = BlankQuestion();
    r.questionLines = c.p1;
    r.answerLength = c.p2;
    r.highestChoice = c.p3;
    r.solution = FitField(c.solution, 27);
    r.points = c.points;
    PreparedQuestion q = PrepareQuestion(r);
    // The rows have no names, so the trace shows the input fields when a check fails.
    SCOPED_TRACE(std::string(c.p1) + "|" + c.p2 + "|" + c.p3 + "|" + c.solution + "|" + c.points);
    EXPECT_DOUBLE_EQ(q.questionLines, c.questionLines);
    EXPECT_EQ(q.answerLength, c.answerLength);
    EXPECT_EQ(q.highestChoice, c.highestChoice);
    EXPECT_EQ(q.points, c.pointsValue);
    EXPECT_EQ(q.solution, c.prepared);
    EXPECT_EQ(q.usable, c.usable);
  }
}

}  // namespace
