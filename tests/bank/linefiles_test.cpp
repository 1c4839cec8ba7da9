/*
 * Checks the readers and writers of the small line and record files around the question bank:
 * topics, sizes, pictures, keyword records, exam list and keyword index. The first tests pass file
 * contents as strings to the parsing functions, which need no disk; the LineFiles tests then go
 * through the Read functions in a program directory of their own. Where a writer exists, its
 * output is parsed again, so a change to a column width has to be made on both sides. Limits on
 * the number of entries and on text lengths cut silently instead of raising an error.
 */
#include <gtest/gtest.h>

#include "bank/linefiles.h"
#include "bank_fixture.h"
#include "services/cp437.h"
#include "services/errors.h"

namespace {

using namespace bank;

// Columns 1 to 4 hold the last question, 5 to 8 the first, and the title starts at column 10 and
// is cut to 27 characters. Columns count from the start of the item, after leading blanks and an
// opening quote are gone.
TEST(Topics, ColumnsOfEachLine) {
  struct Case {
    std::string line;
    int last, first;
    std::string title;
  } cases[] = {
      {"40  21   Elektrotechnik", 40, 21, "Elektrotechnik"},
      {"9   1    Grundlagen", 9, 1, "Grundlagen"},
      {"1234567890123456789", 1234, 5678, "0123456789"},  // column 9 is not read
      {"40  21", 40, 21, ""},
      {"40", 40, 0, ""},
      {"xx  yy   Titel", 0, 0, "Titel"},
      {"40  21   " + std::string(40, 'T'), 40, 21, std::string(27, 'T')},
      {"\"40  21   Strom, Spannung\"", 40, 21, "Strom, Spannung"},
      {"  40  21   Titel", 40, 21, "Titel"},  // leading blanks of the item are skipped
  };
  for (const Case& c : cases) {
    std::vector<TopicEntry> topics = ParseTopics(c.line + "\r\n");
    ASSERT_EQ(topics.size(), 1u) << c.line;
    EXPECT_EQ(topics[0].lastQuestion, c.last) << c.line;
    EXPECT_EQ(topics[0].firstQuestion, c.first) << c.line;
    EXPECT_EQ(topics[0].topicTitle, c.title) << c.line;
  }
}

TEST(Topics, OneTopicPerLineAndAtMostSixteen) {
  std::string content;
  for (int n = 1; n <= 20; ++n) content += *TopicLine(n, n, "T" + std::to_string(n)) + "\r\n";
  std::vector<TopicEntry> topics = ParseTopics(content);
  ASSERT_EQ(topics.size(), 16u);
  EXPECT_EQ(topics[15].topicTitle, "T16");
  // The count covers the whole content, 20 lines here, while the parser stops at 16 entries, so
  // the two differ for long files.
  EXPECT_EQ(TopicLineCount(content), 20);
  // A stray comma does not shift the topics after it.
  topics = ParseTopics("10  1    Eins, zwei\r\n20  11   Drei\r\n");
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[0].topicTitle, "Eins");
  EXPECT_EQ(topics[1].topicTitle, "Drei");
}

// Both numbers must lie between 1 and the bank size of 40, each checked by itself. Their order is
// not compared: last 20 with first 21 is accepted.
TEST(Topics, TheTrainerAcceptsRangesWithinTheBank) {
  struct Case {
    int last, first;
    bool accepted;
  } cases[] = {{40, 21, true}, {20, 21, true}, {0, 5, false}, {5, 0, false}, {41, 21, false}, {40, 41, false}};
  for (const Case& c : cases) {
    TopicEntry t;
    t.lastQuestion = static_cast<std::int16_t>(c.last);
    t.firstQuestion = static_cast<std::int16_t>(c.first);
    EXPECT_EQ(TopicWithinBank(t, 40), c.accepted) << c.last << " " << c.first;
  }
}

TEST(Topics, WrittenLinesReadBackTheSame) {
  EXPECT_EQ(TopicLine(3, 1, "ALGEBRA"), "3   1    ALGEBRA");
  EXPECT_EQ(TopicLine(40, 21, "Strom, Spannung"), "\"40  21   Strom, Spannung\"");
  // Each number has four columns, so 10000 would run into the next field; the writer returns no
  // line instead of a damaged one. Negative numbers are refused as well.
  EXPECT_EQ(TopicLine(10000, 1, "x"), std::nullopt);
  EXPECT_EQ(TopicLine(5, -1, "x"), std::nullopt);
  // A comma forces the title into quotes, and a quote inside it would then end the item too early,
  // so this title cannot be written. A line break would split the topic in two.
  EXPECT_EQ(TopicLine(5, 1, "a,\"b\""), std::nullopt);
  EXPECT_EQ(TopicLine(5, 1, "a\r\nb"), std::nullopt);

  std::vector<TopicEntry> written = {TopicFromItem("20  1    Grundlagen der Elektrik"),
                                     TopicFromItem("45  21   Messtechnik"_cp), TopicFromItem("9999 46   Größen"_cp)};
  // This title holds a comma and so takes the quoted form, which shows that a whole file can mix
  // quoted and plain lines.
  written.push_back(TopicEntry{"", "", "Komma, Titel", 50, 46});
  auto content = TopicFileContent(written);
  ASSERT_TRUE(content.has_value());
  std::vector<TopicEntry> read = ParseTopics(*content);
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].lastQuestion, written[i].lastQuestion);
    EXPECT_EQ(read[i].firstQuestion, written[i].firstQuestion);
    EXPECT_EQ(read[i].topicTitle, written[i].topicTitle);
  }
}

// Only two characters are converted: "123 Fragen" gives 12, and "1 5" gives 1 because the 5 is the
// third character. Text without a number gives 0, and the menu text stays uncut in every case.
TEST(Sizes, TheFirstTwoCharactersAreTheNumberOfQuestions) {
  struct Case {
    const char* item;
    int questions;
  } cases[] = {{"20 Fragen", 20}, {"5 Fragen", 5}, {"10", 10}, {"5", 5}, {"123 Fragen", 12},
               {"Alle", 0},       {"", 0},          {"1 5", 1}, {"-5 Fragen", -5}};
  for (const Case& c : cases) {
    SizeEntry s = SizeFromItem(c.item);
    EXPECT_EQ(s.questions, c.questions) << c.item;
    EXPECT_EQ(s.menuText, c.item);
  }
  // Commas separate sizes here, unlike in the topic file, where only the first item of a line
  // counts. The third line therefore fills entries 2 to 4, and "30 Fragen" becomes entry 5, the
  // last one kept.
  std::vector<SizeEntry> sizes = ParseSizes("5 Fragen\r\n10 Fragen\r\n15,20,25\r\n30 Fragen\r\n40 Fragen\r\n");
  ASSERT_EQ(sizes.size(), 6u);  // the seventh and eighth item are not read
  EXPECT_EQ(sizes[2].questions, 15);
  EXPECT_EQ(sizes[5].menuText, "30 Fragen");
}

// The menu text keeps its blanks while the file name drops them: "OHM  1   Widerstand" is cut to
// "OHM  1  " and then becomes "OHM1". A slash, a colon or ".." leaves the name empty, but the menu
// text still shows the characters.
TEST(Pictures, NamesAreTheFirstEightCharactersWithoutBlanks) {
  struct Case {
    const char *item, *menu, *name;
  } cases[] = {
      {"OHM", "OHM", "OHM"},
      {"SCHALTPLAN1", "SCHALTPL", "SCHALTPL"},
      {"OHM  1   Widerstand", "OHM  1  ", "OHM1"},
      {"../../x", "../../x", ""},  // never a path outside the program directory
      {"a/b", "a/b", ""},
      {"C:X", "C:X", ""},
      {"..", "..", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    PictureEntry p = PictureFromItem(c.item);
    EXPECT_EQ(p.menuText, c.menu) << c.item;
    EXPECT_EQ(p.pictureName, c.name) << c.item;
  }
  std::string content;
  for (int n = 1; n <= 70; ++n) content += "BILD" + std::to_string(n) + "\r\n";
  std::vector<PictureEntry> pictures = ParsePictures(content);
  ASSERT_EQ(pictures.size(), 60u);
  EXPECT_EQ(pictures[59].pictureName, "BILD60");
}

// Four characters hold the count and four more each question number. The count is kept as read,
// even -2 or 25, but the list never grows past 20 entries; missing numbers read as 0. With count
// 3, the 7 and 8 behind the third number are ignored.
TEST(KeywordRecords, OnlyTheCountedNumbersAreUsed) {
  struct Case {
    std::string bytes;
    int count;
    std::vector<std::int16_t> questions;
  } cases[] = {
      {"3   5   9   2   7   8   ", 3, {5, 9, 2}},
      {"0   5   ", 0, {}},
      {"", 0, {}},
      {"abc 5   ", 0, {}},
      {"-2  5   ", -2, {}},
      {"25  1   2   ", 25, {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  // 20 stored
      {"2   x   12  ", 2, {0, 12}},
  };
  for (const Case& c : cases) {
    KeywordRecord k = KeywordFromBytes(c.bytes);
    EXPECT_EQ(k.keywordCount, c.count) << c.bytes;
    EXPECT_EQ(k.keywordQuestions, c.questions) << c.bytes;
  }
  auto bytes = KeywordRecordBytes({5, 9, 2});
  ASSERT_TRUE(bytes.has_value());
  // A record has a fixed size: 4 characters for the count and 20 times 4 for the numbers make 84,
  // however few are used. A 21st number or a fifth digit does not fit, so no record is returned.
  EXPECT_EQ(bytes->size(), 84u);
  EXPECT_EQ(bytes->substr(0, 16), "3   5   9   2   ");
  EXPECT_EQ(KeywordFromBytes(*bytes).keywordQuestions, (std::vector<std::int16_t>{5, 9, 2}));
  EXPECT_EQ(KeywordRecordBytes(std::vector<int>(21, 1)), std::nullopt);
  EXPECT_EQ(KeywordRecordBytes({10000}), std::nullopt);
  EXPECT_EQ(KeywordRecordBytes(std::vector<int>(20, 9999))->size(), 84u);
}

// Halves go to the even neighbour: 42 / 84 = 0.5 gives 0, 126 / 84 = 1.5 gives 2, and 210 / 84 =
// 2.5 gives 2 again, while 211 bytes already give 3. A partial record can thus be counted or left
// out.
TEST(KeywordRecords, TheRecordCountIsRoundedToTheNearestWholeNumber) {
  struct Case {
    std::int64_t length;
    int count;
  } cases[] = {{0, 0}, {41, 0}, {42, 0}, {43, 1}, {84, 1}, {126, 2}, {168, 2}, {210, 2}, {211, 3}};
  for (const Case& c : cases) EXPECT_EQ(KeywordRecordCount(c.length), c.count) << c.length;
}

TEST(ExamList, NumbersSeparatedByLineEndsCommasOrBlanks) {
  struct Case {
    std::string content;
    std::vector<std::int16_t> numbers;
  } cases[] = {
      {" 17 \r\n 3 \r\n 17 \r\n", {17, 3, 17}},
      {"1,2 3\t4\r\n5", {1, 2, 3, 4, 5}},
      {"", {}},
      {" \r\n\r\n", {}},
      {"7\r\nabc\r\n8", {7, 0, 8}},
      {"7\r\n\x1a" "8", {7}},
      {"2.5 3.5", {2, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseExamList(c.content), c.numbers) << testing::PrintToString(c.content);
  std::string many;
  for (int n = 1; n <= 250; ++n) many += ExamLine(n);
  std::vector<std::int16_t> first = ParseExamList(many);
  // The list ends at 200 numbers; the other 50 lines are dropped without an error.
  ASSERT_EQ(first.size(), 200u);
  EXPECT_EQ(first.back(), 200);
  EXPECT_EQ(ExamLine(17), " 17 \r\n");
}

// Index entries and padded keywords share the width of 26: "Ohm" gets 23 blanks, and 30 characters
// lose their last 4.
TEST(KeywordIndex, LinesAreKeywordsOfAtMost26Characters) {
  EXPECT_EQ(ParseKeywordIndex("Ohm\r\nSpannung\r\n" + std::string(30, 'K') + "\r\n\x1a"),
            (std::vector<std::string>{"Ohm", "Spannung", std::string(26, 'K')}));
  EXPECT_EQ(PaddedKeyword("Ohm"), "Ohm" + std::string(23, ' '));
  EXPECT_EQ(PaddedKeyword(std::string(30, 'x')), std::string(26, 'x'));
}

class LineFiles : public InProgramDir {};

TEST_F(LineFiles, ReadersThrowFileNotFoundForAMissingFile) {
  EXPECT_FILE_ERROR(ReadTopics(), services::kFileNotFound);
  EXPECT_FILE_ERROR(ReadSizes(kTopicSizeFile), services::kFileNotFound);
  EXPECT_FILE_ERROR(ReadPictures(), services::kFileNotFound);
  EXPECT_FILE_ERROR(ReadExamList(), services::kFileNotFound);
  EXPECT_FILE_ERROR(ReadKeywordIndex(), services::kFileNotFound);
  EXPECT_FILE_ERROR(ReadKeywordRecord(1), services::kFileNotFound);
}

TEST_F(LineFiles, ReadersTakeTheFilesWithoutRegardToCase) {
  testsupport::WriteFixtureInstallation(dir_);
  std::vector<TopicEntry> topics = ReadTopics();
  ASSERT_EQ(topics.size(), 2u);
  EXPECT_EQ(topics[1].firstQuestion, 11);
  EXPECT_EQ(topics[1].lastQuestion, 20);
  EXPECT_EQ(topics[1].topicTitle, "Zweite Gruppe");
  EXPECT_EQ(ReadSizes("anzfragn.dax").size(), 3u);
  EXPECT_EQ(ReadSizes(kTopicSizeFile)[2].questions, 10);

  dir_.Write("klausur.nur", ExamLine(4) + ExamLine(2));
  EXPECT_EQ(ReadExamList(), (std::vector<std::int16_t>{4, 2}));
  dir_.Write("grafik.dax", "OHM\r\nKREIS\r\n");
  EXPECT_EQ(ReadPictures()[1].pictureName, "KREIS");
  dir_.Write("VERZ.DAX", "Widerstand\r\nStrom\r\n");
  EXPECT_EQ(ReadKeywordIndex(), (std::vector<std::string>{"Widerstand", "Strom"}));
  // An empty index is a valid file and gives an empty list; only a missing one throws.
  dir_.Write("VERZ.DAX", "");
  EXPECT_TRUE(ReadKeywordIndex().empty());
}

TEST_F(LineFiles, KeywordRecordsBeyondTheEndHoldNoNumbers) {
  // Two full records of 84 bytes are followed by 5 bytes of a third. Those give count 1 and the
  // number 3, although its field is cut short. Record 4 and record 0 give an empty record instead
  // of an error.
  dir_.Write("STICHWT.DAX", *KeywordRecordBytes({5, 9, 2}) + *KeywordRecordBytes({7}) + "1   3");
  EXPECT_EQ(ReadKeywordRecord(1).keywordQuestions, (std::vector<std::int16_t>{5, 9, 2}));
  EXPECT_EQ(ReadKeywordRecord(2).keywordQuestions, (std::vector<std::int16_t>{7}));
  EXPECT_EQ(ReadKeywordRecord(3).keywordQuestions, (std::vector<std::int16_t>{3}));  // partial record
  EXPECT_EQ(ReadKeywordRecord(4), KeywordRecord{});
  EXPECT_EQ(ReadKeywordRecord(0), KeywordRecord{});
}

}  // namespace
