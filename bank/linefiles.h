// The line files and small record files of the question bank:
//   THEMEN.DAX    topic areas (TopicEntry), at most 16
//   ANZFRAGN.DAX  session sizes for the whole bank (SizeEntry), at most 6
//   THMFRAG.DAX   session sizes for one topic (SizeEntry), at most 6
//   VERZ.DAX      the keyword index, one keyword per line
//   STICHWT.DAX   the question numbers of each keyword (KeywordRecord, 84 bytes)
//   GRAFIK.DAX    the pictures of a session (PictureEntry), at most 60
//   KLAUSUR.NUR   a prepared exam: question numbers, at most 200 used
//
// Each file has a Parse function over its content (bytes as stored) and a
// Read function over the file.  The Read functions throw
// services::FileError{53} when the file is missing and the code of the
// failure when it cannot be read; an empty file gives an empty result.
// Programs that show their own message for a missing file test for it
// first (services::FileExists / FileSizeByName).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

inline constexpr const char* kTopicFile = "THEMEN.DAX";
inline constexpr const char* kBankSizeFile = "ANZFRAGN.DAX";
inline constexpr const char* kTopicSizeFile = "THMFRAG.DAX";
inline constexpr const char* kKeywordIndexFile = "VERZ.DAX";
inline constexpr const char* kKeywordFile = "STICHWT.DAX";
inline constexpr const char* kPictureFile = "GRAFIK.DAX";
inline constexpr const char* kExamFile = "KLAUSUR.NUR";

inline constexpr int kMaxTopics = 16;
inline constexpr int kMaxSizeEntries = 6;
inline constexpr int kMaxPictures = 60;
inline constexpr int kMaxExamQuestions = 200;
inline constexpr int kKeywordWidth = 26;
inline constexpr int kMaxKeywordQuestions = 20;
inline constexpr int kKeywordRecordSize = 84;
inline constexpr int kTopicTitleWidth = 27;
inline constexpr int kPictureNameWidth = 8;

// ---------------------------------------------------------------- THEMEN.DAX
// One line: columns 1-4 lastQuestion, 5-9 firstQuestion (readers take 5-8),
// 10-36 topicTitle; the line's position is the topic's number.  The columns
// are taken from the line's TextItem (leading blanks skipped, trailing
// blanks dropped), so a title ends at a comma.  Columns that the item does
// not reach are empty; a title longer than 27 characters is cut.
struct TopicEntry {
  std::string lastText;   // columns 1-4 as stored
  std::string firstText;  // columns 5-8 as stored
  std::string topicTitle; // columns 10-36
  std::int16_t lastQuestion = 0;   // IntegerValue(lastText)
  std::int16_t firstQuestion = 0;  // IntegerValue(firstText)
  bool operator==(const TopicEntry&) const = default;
};
TopicEntry TopicFromItem(std::string_view item);
// The first item of each of the first 16 lines; further lines are ignored,
// and a comma inside a line does not make an extra topic.
std::vector<TopicEntry> ParseTopics(std::string_view content);
std::vector<TopicEntry> ReadTopics(std::string_view file = kTopicFile);
// Number of lines of a topic table (all of them, beyond 16 too), as the
// import compares it with its number of files.
int TopicLineCount(std::string_view content);
// The trainer's acceptance of a topic: both numbers non-zero and neither
// beyond questionCount.  (That first <= last is not checked.)
bool TopicWithinBank(const TopicEntry& topic, int questionCount);

// One THEMEN.DAX line without its CR LF: last left-aligned in 4 columns,
// first left-aligned in 5, then the title cut to 27.  A title holding a
// comma is written in double quotes so that it reads back whole.  Nothing
// when it cannot be written so that it reads back the same: a number
// outside 0 .. 9999, a title holding a comma and a double quote, or a title
// holding a CR, LF or Ctrl-Z.  Trailing blanks of a title are not kept by
// a reader.
std::optional<std::string> TopicLine(int lastQuestion, int firstQuestion, std::string_view title);
// A whole THEMEN.DAX: one line per entry, each ended by CR LF; nothing when
// a line cannot be written (see TopicLine).
std::optional<std::string> TopicFileContent(const std::vector<TopicEntry>& topics);

// -------------------------------------------------- ANZFRAGN.DAX, THMFRAG.DAX
// Each TextItem is one menu entry; its first two characters, blanks
// removed, are the number of questions ("10 Fragen" -> 10, "5 Fragen" -> 5).
// An item that does not start with digits stands for 0 questions.
struct SizeEntry {
  std::string menuText;        // the item unchanged
  std::int16_t questions = 0;  // IntegerValue(first two characters)
  bool operator==(const SizeEntry&) const = default;
};
SizeEntry SizeFromItem(std::string_view item);
// The first 6 items; further items are ignored.
std::vector<SizeEntry> ParseSizes(std::string_view content);
std::vector<SizeEntry> ReadSizes(std::string_view file);

// ------------------------------------------------------------------ VERZ.DAX
// Read whole with the fast file reader; every line is one keyword, line k
// belongs to record k of STICHWT.DAX.  A keyword longer than 26 characters
// is cut to 26 (the keyword list has room for no more).
std::vector<std::string> ParseKeywordIndex(std::string_view content);
// Uses toolkit::FastFileLoad / FastFileLines; throws services::FileError
// with the reader's code (53 missing, 7 / 14 memory, a read error).
std::vector<std::string> ReadKeywordIndex(std::string_view file = kKeywordIndexFile);
// A keyword filled with blanks (or cut) to 26 characters for the keyword list.
std::string PaddedKeyword(std::string_view keyword);

// --------------------------------------------------------------- STICHWT.DAX
// 84 bytes: keywordCount in 4 characters, then 20 question numbers of 4
// characters each.  Only the first keywordCount numbers are used, in stored
// order.  A count above 20 uses the 20 stored numbers; a negative count or
// one that is not a number uses none.
struct KeywordRecord {
  std::int16_t keywordCount = 0;             // IntegerValue of the count field
  std::vector<std::int16_t> keywordQuestions;  // the used numbers, IntegerValue each
  bool operator==(const KeywordRecord&) const = default;
};
KeywordRecord KeywordFromBytes(std::string_view bytes);  // short input blank-filled
// Number of records of a STICHWT.DAX of the given length: length / 84
// rounded to the nearest whole number (only used to recognise an empty file).
int KeywordRecordCount(std::int64_t fileLength);
// Record k (from 1).  A record beyond the end of the file (or k < 1) has
// count 0 and no numbers; a trailing partial record is blank-filled.
// Throws services::FileError{53} when the file is missing.
KeywordRecord ReadKeywordRecord(int k, std::string_view file = kKeywordFile);
// The 84 bytes of a record: the count and each number left-aligned in 4
// characters, unused numbers blank.  Nothing for more than 20 numbers or a
// number outside 0 .. 9999.
std::optional<std::string> KeywordRecordBytes(const std::vector<int>& questions);

// ---------------------------------------------------------------- GRAFIK.DAX
// Each TextItem is one picture; the menu shows its first 8 characters and
// the viewer is started with those 8 characters, blanks removed.  A name
// that is not a bare file name (it holds "/", "\" or ":", or is "." or "..")
// gives an empty pictureName, so a data file can never point the viewer
// outside the program directory.
struct PictureEntry {
  std::string menuText;     // the first 8 characters of the item
  std::string pictureName;  // menuText without blanks; empty when unsafe
  bool operator==(const PictureEntry&) const = default;
};
PictureEntry PictureFromItem(std::string_view item);
// The first 60 items; further items are ignored.
std::vector<PictureEntry> ParsePictures(std::string_view content);
std::vector<PictureEntry> ReadPictures(std::string_view file = kPictureFile);
// True for a name without directory part, drive or "." / "..".
bool IsBareFileName(std::string_view name);

// --------------------------------------------------------------- KLAUSUR.NUR
// Question numbers separated by line ends, commas or blanks (tabs too); each
// is IntegerValue of its characters, so a word that is not a number reads
// as 0 (the session refuses number 0 when it reaches it).  At most 200, in
// file order; a number may occur more than once.  A Ctrl-Z ends the file.
std::vector<std::int16_t> ParseExamList(std::string_view content);
// Read under a shared lock, since the composer appends to the file.
std::vector<std::int16_t> ReadExamList(std::string_view file = kExamFile);
// The line the composer writes for question n: a blank, the digits, a
// blank, CR LF (" 17 \r\n").
std::string ExamLine(int n);

}  // namespace bank
