// The ASCII exchange format: the plain-text form of the question bank,
// one file THEMAn.ASC per topic area, written by the export program and read
// back by the import program.
//
// A record is 42 lines, each ended by CR LF:
//   "#" + " n "            start of record (Satzanfang), n = question number
//   18 question text lines, 78 characters each
//   "**"                   the parameters follow (Parameter)
//   5 parameter lines of 2, 2, 2, 27 and 2 characters
//   "*#" + " n "           the explanation follows (Hilfstext)
//   15 explanation lines, 65 characters each
//   "!#"                   end of record (Satzende)
// Every field is written with its full stored width; bytes are copied
// unchanged (a field holding CR, LF or Ctrl-Z breaks the line structure:
// the format has no escape).  Control lines are recognised by columns 1-2
// only; the record numbers on them are never read.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bank/records.h"

namespace bank {

inline constexpr int kMaxExchangeFiles = 16;
inline constexpr int kExchangeRecordLines = 42;

// "THEMA1.ASC" ... "THEMA16.ASC" and its stem "THEMA1" ...
std::string ExchangeFileName(int n);
std::string ExchangeFileStem(int n);

// One bank record: a question and its explanation.
struct BankRecord {
  QuestionRecord question;
  HelpRecord help;
  bool operator==(const BankRecord&) const = default;
};
BankRecord BlankBankRecord();

// -------------------------------------------------------------------- writing
// The 42 lines of a record (without line ends), recordNumber on lines 1 and 26.
std::vector<std::string> ExchangeRecordLines(const BankRecord& record, int recordNumber);
// The same lines, each followed by CR LF: what the export appends to THEMAn.ASC.
std::string ExchangeRecordText(const BankRecord& record, int recordNumber);
// The same text made straight from the bytes of a FRAGEN.DAX and a HELP.DAX
// record (shorter ones blank-filled) and appended to out: the export of a
// large bank builds no record and no line of its own.
void AppendExchangeRecordText(std::string& out, std::string_view questionBytes, std::string_view helpBytes,
                              int recordNumber);

// ----------------------------------------------------------- line classes
enum class LineKind { kContent, kSatzanfang, kParameter, kHilfstext, kSatzende };
// Tested in this order: "*#" Hilfstext; "#" in column 1 Satzanfang; "**"
// Parameter; "!#" Satzende; anything else (an empty line too) is content.
LineKind ClassifyLine(std::string_view line);

// The lines of an exchange file: split at CR LF (a lone CR or LF is a line
// end too), a Ctrl-Z ends the file, a last line without line end counts.
std::vector<std::string> ExchangeLines(std::string_view content);

// --------------------------------------------------------------- file check
// Made on every file before anything is imported.
enum class FileCheckResult {
  kPassed,
  kNoRecordStart,     // the first line does not begin with "#" (or no line)
  kControlMismatch,   // the counts of "#", "**", "*#" and "!#" lines differ
};
struct FileCheck {
  FileCheckResult result = FileCheckResult::kPassed;
  int satzanfang = 0, parameter = 0, hilfstext = 0, satzende = 0;
  // The number of records of a file that passed (its Satzanfang lines).
  int records() const { return satzanfang; }
};
FileCheck CheckExchangeFile(std::string_view content);
// For a file read line by line: FileCheck after each line (the first line
// decides kNoRecordStart), then FinishFileCheck.
void CountControlLine(FileCheck& check, std::string_view line, bool firstLine);
void FinishFileCheck(FileCheck& check);

// Where a file that failed the count check goes wrong: the first control
// line out of the order "#", "**", "*#", "!#", "#", ..., or else the end of
// the file inside a record.
struct ControlFault {
  int line = 0;             // of that control line; the last line at the end
  std::string found;        // its marker; empty for the end of the file
  std::string expected;     // the marker that should have come
  int previousLine = 0;     // the control line before it (0: none)
  std::string previous;     // its marker
  bool endOfFileMark = false;  // the file ends at a Ctrl-Z on line `line`
};
ControlFault LocateControlFault(std::string_view content);

// ------------------------------------------------------------ reading rules
// The state the importer keeps over a whole run of files.
enum class Section { kNone, kText, kParameters, kExplanation };
struct ExchangeReader {
  // The record being built (blank at the start and after each stored one).
  std::array<std::string, kTextLineCount> text;
  std::array<std::string, 5> parameters;
  std::array<std::string, kHelpLineCount> help;
  int textCount = 0, parameterCount = 0, helpCount = 0;
  Section section = Section::kNone;
  int recordCounter = 0;  // Satzanfang lines met in the whole run
  int lineNumber = 0;     // lines of the current file, from 1
  // A Satzende was the last line: the record is blanked when the next line
  // comes, so that its fields can be taken from the reader in between.
  bool recordStored = false;
};
ExchangeReader MakeExchangeReader();  // record blank, all counts 0
// At the start of each file: line number and the three counts to 0 and no
// section; the record being built and the record counter are kept.
void StartExchangeFile(ExchangeReader& reader);

// The parameter check, made when a Hilfstext line is met: exactly 5
// parameter lines were taken since the last Parameter line (further lines
// are dropped, so 6 pass; 4, or none, fail).
bool ParametersComplete(const ExchangeReader& reader);

struct FeedResult {
  enum Kind {
    kNothing,         // the line was taken (or ignored)
    kStored,          // a Satzende: record holds the record to store
    kParameterError,  // a Hilfstext without 5 parameters: stop the import
  } kind = kNothing;
  BankRecord record;   // for kStored: fields cut or blank-filled to their widths
  int errorLine = 0;   // for kParameterError: the line before the Hilfstext line
};
// Applies the reading rules to the next line of the current file (counted
// in reader.lineNumber).  After kParameterError the reader is left as it was
// and must not be fed further.
FeedResult FeedExchangeLine(ExchangeReader& reader, std::string_view line);
// The same rules without making a record: for kStored the record stays in
// the reader until the next line, to be taken with AppendBuiltRecord or
// BuiltRecord.  An import of thousands of records makes none of them.
FeedResult::Kind TakeExchangeLine(ExchangeReader& reader, std::string_view line, int& errorLine);
// The record being built, fields cut or blank-filled to their widths.
BankRecord BuiltRecord(const ExchangeReader& reader);
// Its FRAGEN.DAX and HELP.DAX bytes appended to the two contents.
void AppendBuiltRecord(const ExchangeReader& reader, std::string& questions, std::string& help);

// A whole file read with the rules: the stored records in order, and the
// parameter error when one stopped the reading (records then holds those
// stored before it).  A record not closed by Satzende is not stored.
struct ExchangeReadResult {
  std::vector<BankRecord> records;
  bool parameterError = false;
  int errorLine = 0;
};
ExchangeReadResult ReadExchangeContent(std::string_view content);
// The same, continuing the state of a run of files.
ExchangeReadResult ReadExchangeContent(ExchangeReader& reader, std::string_view content);

}  // namespace bank
