// The fixed-record files of the question bank: FRAGEN.DAX (QuestionRecord,
// 1439 bytes) and HELP.DAX (HelpRecord, 975 bytes), and the extract files
// stem.EXT / stem.HLP of the same layouts.  Record n (from 1) starts at byte
// (n - 1) x record length; fields lie back to back, text left-aligned and
// blank-filled to the field's width.  A question number is the position of
// its record in FRAGEN.DAX and selects the same record of HELP.DAX.
//
// Records are plain structs of text fields exactly as stored (CP437 bytes,
// trailing blanks included); the numbers are read from them only through
// bank/numbers.h (see PrepareQuestion).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

inline constexpr const char* kQuestionFile = "FRAGEN.DAX";
inline constexpr const char* kHelpFile = "HELP.DAX";

inline constexpr int kTextLineCount = 18;
inline constexpr int kTextLineWidth = 78;
inline constexpr int kQuestionLinesWidth = 2;   // parameter 1
inline constexpr int kAnswerLengthWidth = 2;    // parameter 2
inline constexpr int kHighestChoiceWidth = 2;   // parameter 3
inline constexpr int kSolutionWidth = 27;       // parameter 4
inline constexpr int kPointsWidth = 2;          // parameter 5
inline constexpr int kQuestionRecordSize = 1439;
inline constexpr int kHelpLineCount = 15;
inline constexpr int kHelpLineWidth = 65;
inline constexpr int kHelpRecordSize = 975;
// The widths of parameters 1 .. 5, in record order.
inline constexpr std::array<int, 5> kParameterWidths = {2, 2, 2, 27, 2};
// Where the parameters start in a FRAGEN.DAX record, after the text lines.
inline constexpr int kParameterOffset = kTextLineCount * kTextLineWidth;  // 1404

// One question of FRAGEN.DAX.  Every field holds exactly its width of
// characters when read from a file; the writers cut or blank-fill whatever
// they are given.
struct QuestionRecord {
  std::array<std::string, kTextLineCount> textLines;  // 78 each, offset 78*(k-1)
  std::string questionLines;  // parameter 1, offset 1404: lines in question colour
  std::string answerLength;   // parameter 2, offset 1406: <= 1 one-digit choice
  std::string highestChoice;  // parameter 3, offset 1408: number of choices
  std::string solution;       // parameter 4, offset 1410: the correct answer
  std::string points;         // parameter 5, offset 1437: blank means 1
  bool operator==(const QuestionRecord&) const = default;
};

// The explanation of one question (record n of HELP.DAX explains question n).
struct HelpRecord {
  std::array<std::string, kHelpLineCount> helpLines;  // 65 each
  bool operator==(const HelpRecord&) const = default;
};

// A record with every field blank (the record being built by the import,
// and what is read beyond the end of HELP.DAX).
QuestionRecord BlankQuestion();
HelpRecord BlankHelp();

// A text cut or blank-filled to a width (how every field is written).
std::string FitField(std::string_view text, int width);

// Bytes <-> records.  A record made from fewer bytes than its size (the
// trailing partial record of a file) is blank-filled; surplus bytes are
// not looked at.  The writers produce exactly the record size, each field
// cut or blank-filled to its width; bytes are copied unchanged.
QuestionRecord QuestionFromBytes(std::string_view bytes);
HelpRecord HelpFromBytes(std::string_view bytes);
std::string QuestionBytes(const QuestionRecord& record);
std::string HelpBytes(const HelpRecord& record);
// Whole FRAGEN.DAX / HELP.DAX content: the records back to back.
std::string QuestionFileContent(const std::vector<QuestionRecord>& records);
std::string HelpFileContent(const std::vector<HelpRecord>& records);

// Number of whole records in a file of the given length (a trailing partial
// record is not a record), held at 32767.
std::int16_t RecordCount(std::int64_t fileLength, int recordSize);

// QuestionCount: the number of whole records of FRAGEN.DAX from its current
// length; 0 when the file is missing.  A FRAGEN.DAX of 1439 x 3 + 100 bytes
// has 3 questions.
std::int16_t QuestionCount();
// The same for any file of question records (stem.EXT, copFRAGN.DAX).
std::int16_t QuestionCountOf(std::string_view file);

// Read question n of FRAGEN.DAX (or of another file of question records).
// Throws services::FileError{53} when the file is missing, {63} (bad record
// number) when n is outside 1 .. the file's QuestionCount, and the code of
// the failure when the file cannot be opened or read.
QuestionRecord ReadQuestion(int n);
QuestionRecord ReadQuestion(std::string_view file, int n);

// Read explanation n of HELP.DAX (or of stem.HLP).  A record beyond the end
// of the file is blank; the bytes of a trailing partial record are kept and
// the rest blank-filled.  Throws services::FileError{53} when the file is
// missing, {63} when n < 1, the code of the failure when it cannot be read.
HelpRecord ReadHelp(int n);
HelpRecord ReadHelp(std::string_view file, int n);

// FRAGEN.DAX and HELP.DAX as they were when the value was made, held open
// until it goes: a tool that renames a new bank into place meanwhile
// changes nothing of what is read through it.  A file that was missing then
// stays missing for it.
class HeldBank {
 public:
  HeldBank();
  ~HeldBank();
  HeldBank(const HeldBank&) = delete;
  HeldBank& operator=(const HeldBank&) = delete;
  // As QuestionCount (but throwing as ReadQuestion does when FRAGEN.DAX
  // cannot be read), ReadQuestion (n) and ReadHelp (n) of the files held.
  std::int16_t QuestionCount() const;
  QuestionRecord ReadQuestion(int n) const;
  // HELP.DAX was there when the bank was taken.
  bool HasHelp() const;
  HelpRecord ReadHelp(int n) const;

 private:
  struct File {
    int fd = -1;
    bool missing = false;
  };
  int Take(File& f, const char* name, bool needed) const;
  mutable File questions_, help_;
};

// Appends a record to a file of question or help records at record number
// (length div record size) + 1 (a trailing partial record is overwritten),
// creating the file when it is missing.  False and the error code set when
// it fails.  Used by the import and the extract linker as they build a bank.
bool AppendQuestion(std::string_view file, const QuestionRecord& record);
bool AppendHelp(std::string_view file, const HelpRecord& record);

// Writes a whole bank file anew (temporary file, sync, rename).
bool WriteQuestionFile(std::string_view file, const std::vector<QuestionRecord>& records);
bool WriteHelpFile(std::string_view file, const std::vector<HelpRecord>& records);

// A question record as the session and the composer use it: the parameters
// read as numbers and the solution prepared.
struct PreparedQuestion {
  double questionLines = 0;       // NumericValue(parameter 1)
  std::int16_t answerLength = 0;  // RoundToInteger(NumericValue(parameter 2)),
                                  // or the solution's length when it has a
                                  // decimal separator
  std::int16_t highestChoice = 0; // RoundToInteger(NumericValue(parameter 3))
  std::string solution;           // NormaliseSolution(parameter 4)
  bool decimalSeparator = false;  // the solution held "," or "."
  std::int16_t points = 1;        // QuestionPoints(parameter 5)
  // The record can be asked: the prepared solution is not empty and
  // parameters 1, 2 and 3 are not zero.
  bool usable = false;
};
PreparedQuestion PrepareQuestion(const QuestionRecord& record);

}  // namespace bank
