/*
 * Turns bank records into exchange text and back, and checks such text before it is read. Writing
 * lays out the fixed fields of a record between four control lines. ClassifyLine is the common
 * base of everything that reads: the count check, the search for the first control line out of
 * order, and the reader. The reader is a state machine kept in ExchangeReader: control lines
 * switch its section, content lines fill that section's fields, and a "!#" line completes the
 * record. StartExchangeFile has to come before the first line of each file, while the record being
 * built lives on from one file to the next.
 */
#include "bank/exchange.h"

#include <algorithm>

#include "bank/textitem.h"
#include "services/strings.h"

namespace bank {

// The number is not compared with kMaxExchangeFiles; the caller keeps to 1..kMaxExchangeFiles.
std::string ExchangeFileStem(int n) { return "THEMA" + std::to_string(n); }
std::string ExchangeFileName(int n) { return ExchangeFileStem(n) + ".ASC"; }

BankRecord BlankBankRecord() { return BankRecord{BlankQuestion(), BlankHelp()}; }

// -------------------------------------------------------------------- writing

std::vector<std::string> ExchangeRecordLines(const BankRecord& record, int recordNumber) {
  // Only the blank after the number is added here; the one before it in the format's " n " has to
  // come from NumberText.
  const std::string number = services::NumberText(recordNumber) + " ";
  const QuestionRecord& q = record.question;
  std::vector<std::string> lines;
  // 1 + 18 + 1 + 5 + 1 + 15 + 1 = 42 lines.
  lines.reserve(kExchangeRecordLines);
  lines.push_back("#" + number);
  for (const std::string& line : q.textLines) lines.push_back(FitField(line, kTextLineWidth));
  lines.push_back("**");
  // The order must match kParameterWidths and the same table in BuiltRecord, or a parameter would
  // be read back into another field.
  const std::string* params[5] = {&q.questionLines, &q.answerLength, &q.highestChoice, &q.solution, &q.points};
  for (int p = 0; p < 5; ++p) lines.push_back(FitField(*params[p], kParameterWidths[p]));
  lines.push_back("*#" + number);
  for (const std::string& line : record.help.helpLines) lines.push_back(FitField(line, kHelpLineWidth));
  lines.push_back("!#");
  return lines;
}

// Goes through the stored byte form, so this text and the one the export makes from file bytes
// come from one layout.
std::string ExchangeRecordText(const BankRecord& record, int recordNumber) {
  std::string text;
  AppendExchangeRecordText(text, QuestionBytes(record.question), HelpBytes(record.help), recordNumber);
  return text;
}

namespace {
// A field of a record's bytes, blank-filled to its width, and the line end.
void AppendFieldLine(std::string& out, std::string_view bytes, std::size_t offset, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  // A field that lies partly or wholly beyond the bytes gives what is there. With 100 bytes and
  // width 78, offset 78 yields 22 bytes and 56 blanks, and offset 156 yields 78 blanks.
  const std::size_t have = offset < bytes.size() ? std::min(w, bytes.size() - offset) : 0;
  // With nothing to copy the pointer stays at the start, as an offset beyond the end must not be
  // added to it.
  out.append(bytes.data() + (have ? offset : 0), have);
  out.append(w - have, ' ');
  out.append("\r\n", 2);
}
}  // namespace

void AppendExchangeRecordText(std::string& out, std::string_view questionBytes, std::string_view helpBytes,
                              int recordNumber) {
  // Unlike in ExchangeRecordLines the line end is already part of this string, which serves both
  // numbered control lines.
  const std::string number = services::NumberText(recordNumber) + " \r\n";
  out += '#';
  out += number;
  for (int k = 0; k < kTextLineCount; ++k)
    AppendFieldLine(out, questionBytes, static_cast<std::size_t>(k * kTextLineWidth), kTextLineWidth);
  out.append("**\r\n", 4);
  // The parameters lie one after another without separators: with widths 2, 2, 2, 27 and 2 they
  // start 0, 2, 4, 6 and 33 bytes after kParameterOffset.
  std::size_t at = kParameterOffset;
  for (int p = 0; p < 5; ++p) {
    AppendFieldLine(out, questionBytes, at, kParameterWidths[p]);
    at += static_cast<std::size_t>(kParameterWidths[p]);
  }
  out.append("*#", 2);
  out += number;
  for (int k = 0; k < kHelpLineCount; ++k)
    AppendFieldLine(out, helpBytes, static_cast<std::size_t>(k * kHelpLineWidth), kHelpLineWidth);
  out.append("!#\r\n", 4);
}

// ----------------------------------------------------------- line classes

LineKind ClassifyLine(std::string_view line) {
  // No line can meet two of these tests, so their order does not change the result. A blank before
  // the marker makes the line content.
  if (line.starts_with("*#")) return LineKind::kHilfstext;
  if (line.starts_with("#")) return LineKind::kSatzanfang;
  if (line.starts_with("**")) return LineKind::kParameter;
  if (line.starts_with("!#")) return LineKind::kSatzende;
  return LineKind::kContent;
}

std::vector<std::string> ExchangeLines(std::string_view content) { return ContentLines(content); }

// --------------------------------------------------------------- file check

void CountControlLine(FileCheck& check, std::string_view line, bool firstLine) {
  LineKind kind = ClassifyLine(line);
  // Only the first line can set this error. The line is still counted below, so the counts stay
  // true to the lines seen.
  if (firstLine && kind != LineKind::kSatzanfang) check.result = FileCheckResult::kNoRecordStart;
  switch (kind) {
    case LineKind::kSatzanfang: ++check.satzanfang; break;
    case LineKind::kParameter: ++check.parameter; break;
    case LineKind::kHilfstext: ++check.hilfstext; break;
    case LineKind::kSatzende: ++check.satzende; break;
    case LineKind::kContent: break;
  }
}

// An error found on the first line is kept. Otherwise the four counts must be equal, but their
// order is not looked at: "#", "*#", "**", "!#" passes here and is stopped by TakeExchangeLine at
// its "*#" line.
void FinishFileCheck(FileCheck& check) {
  if (check.result != FileCheckResult::kPassed) return;
  if (check.satzanfang != check.parameter || check.parameter != check.hilfstext ||
      check.hilfstext != check.satzende)
    check.result = FileCheckResult::kControlMismatch;
}

FileCheck CheckExchangeFile(std::string_view content) {
  FileCheck check;
  std::vector<std::string> lines = ExchangeLines(content);
  // Without this an empty file would pass, since its four counts are all 0 and therefore equal.
  if (lines.empty()) {
    check.result = FileCheckResult::kNoRecordStart;
    return check;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CountControlLine(check, lines[i], i == 0);
    // The first line decides the record-start error; nothing else is looked at.
    if (check.result == FileCheckResult::kNoRecordStart) return check;
  }
  FinishFileCheck(check);
  return check;
}

namespace {
const char* Marker(LineKind kind) {
  switch (kind) {
    case LineKind::kSatzanfang: return "#";
    case LineKind::kParameter: return "**";
    case LineKind::kHilfstext: return "*#";
    case LineKind::kSatzende: return "!#";
    case LineKind::kContent: break;
  }
  return "";
}

// The cycle of control lines in a well-formed file; the default case leads from "!#" back to the
// "#" of the next record.
LineKind Following(LineKind kind) {
  switch (kind) {
    case LineKind::kSatzanfang: return LineKind::kParameter;
    case LineKind::kParameter: return LineKind::kHilfstext;
    case LineKind::kHilfstext: return LineKind::kSatzende;
    default: return LineKind::kSatzanfang;
  }
}
}  // namespace

ControlFault LocateControlFault(std::string_view content) {
  ControlFault fault;
  const std::vector<std::string> lines = ExchangeLines(content);
  LineKind expected = LineKind::kSatzanfang;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const LineKind kind = ClassifyLine(lines[i]);
    if (kind == LineKind::kContent) continue;
    const int line = static_cast<int>(i + 1);
    if (kind != expected) {
      fault.line = line;
      fault.found = Marker(kind);
      fault.expected = Marker(expected);
      return fault;
    }
    // Set only after the line has matched, so at a fault these two still describe the last control
    // line that was in order.
    fault.previousLine = line;
    fault.previous = Marker(kind);
    expected = Following(kind);
  }
  // No control line was out of order, so the fault is the end of the file. The line is 0 when
  // there are no lines, and found stays empty.
  fault.line = static_cast<int>(lines.size());
  fault.expected = Marker(expected);
  // The content up to the end-of-file mark is shorter than the whole only when there is such a
  // mark.
  fault.endOfFileMark = BeforeEndOfFile(content).size() < content.size();
  return fault;
}

// ------------------------------------------------------------ reading rules

namespace {
// The fields keep their memory: the next record fills them again.
void BlankRecordBeingBuilt(ExchangeReader& r) {
  for (auto& f : r.text) f.clear();
  for (auto& f : r.parameters) f.clear();
  for (auto& f : r.help) f.clear();
}

// A field cut or blank-filled to its width, appended.
void AppendFitted(std::string& out, std::string_view field, int width) {
  // Exactly width bytes are added whatever the field's length, which keeps the records in the file
  // contents at a constant size.
  const std::size_t w = static_cast<std::size_t>(width), n = std::min(field.size(), w);
  out.append(field.data(), n);
  out.append(w - n, ' ');
}
}  // namespace

// The count stops at 5 in TakeExchangeLine, so surplus parameter lines cannot make this comparison
// fail.
bool ParametersComplete(const ExchangeReader& reader) { return reader.parameterCount == 5; }

ExchangeReader MakeExchangeReader() { return ExchangeReader{}; }

// The flag recordStored is left alone: a record that ended the previous file is still blanked when
// the first line of this one comes.
void StartExchangeFile(ExchangeReader& reader) {
  reader.lineNumber = 0;
  reader.textCount = reader.parameterCount = reader.helpCount = 0;
  reader.section = Section::kNone;
}

// Fields that got no line are empty strings in the reader and come out as blanks of full width.
BankRecord BuiltRecord(const ExchangeReader& reader) {
  BankRecord record;
  QuestionRecord& q = record.question;
  for (int k = 0; k < kTextLineCount; ++k) q.textLines[k] = FitField(reader.text[k], kTextLineWidth);
  std::string* params[5] = {&q.questionLines, &q.answerLength, &q.highestChoice, &q.solution, &q.points};
  for (int p = 0; p < 5; ++p) *params[p] = FitField(reader.parameters[p], kParameterWidths[p]);
  for (int k = 0; k < kHelpLineCount; ++k) record.help.helpLines[k] = FitField(reader.help[k], kHelpLineWidth);
  return record;
}

// Each call adds one record to both contents, by the format's widths 18 * 78 + 35 = 1439 bytes to
// questions and 15 * 65 = 975 to help. Question and explanation therefore keep the same position
// in their files.
void AppendBuiltRecord(const ExchangeReader& reader, std::string& questions, std::string& help) {
  for (int k = 0; k < kTextLineCount; ++k) AppendFitted(questions, reader.text[k], kTextLineWidth);
  for (int p = 0; p < 5; ++p) AppendFitted(questions, reader.parameters[p], kParameterWidths[p]);
  for (int k = 0; k < kHelpLineCount; ++k) AppendFitted(help, reader.help[k], kHelpLineWidth);
}

FeedResult FeedExchangeLine(ExchangeReader& reader, std::string_view line) {
  FeedResult result;
  result.kind = TakeExchangeLine(reader, line, result.errorLine);
  if (result.kind == FeedResult::kStored) {
    // The record is copied out before the reader is blanked. Clearing the flag then spares the
    // next line a second blanking.
    result.record = BuiltRecord(reader);
    BlankRecordBeingBuilt(reader);
    reader.recordStored = false;
  }
  return result;
}

// One step of the reader. The caller must take a stored record before the next call, because that
// call blanks it first, whatever kind of line it brings.
FeedResult::Kind TakeExchangeLine(ExchangeReader& reader, std::string_view line, int& errorLine) {
  if (reader.recordStored) {
    BlankRecordBeingBuilt(reader);
    reader.recordStored = false;
  }
  // Only the kind: a FeedResult would make and drop a whole blank record
  // for every line.
  FeedResult::Kind kind = FeedResult::kNothing;
  ++reader.lineNumber;
  switch (ClassifyLine(line)) {
    case LineKind::kSatzanfang:
      // The record being built is not blanked: lines of an earlier unclosed
      // record that are not overwritten stay in place.
      reader.section = Section::kText;
      // Text lines fill from the top again. The parameter count is not reset here, but at "**", at
      // "!#" and at the start of a file.
      reader.textCount = 0;
      ++reader.recordCounter;
      break;
    case LineKind::kParameter:
      reader.section = Section::kParameters;
      reader.parameterCount = 0;
      break;
    case LineKind::kHilfstext:
      if (!ParametersComplete(reader)) {
        --reader.lineNumber;  // the reader stays as it was before this line
        errorLine = reader.lineNumber;
        return FeedResult::kParameterError;
      }
      reader.section = Section::kExplanation;
      reader.helpCount = 0;
      break;
    case LineKind::kSatzende:
      kind = FeedResult::kStored;
      reader.recordStored = true;
      reader.section = Section::kNone;
      // With the parameter count at 0, a "*#" that follows without a new "**" and its five lines
      // is an error.
      reader.textCount = reader.parameterCount = reader.helpCount = 0;
      break;
    case LineKind::kContent:
      switch (reader.section) {
        case Section::kText:
          // Lines beyond the last field are dropped. Assigning into the existing string uses its
          // memory again.
          if (reader.textCount < kTextLineCount) reader.text[reader.textCount++].assign(line);
          break;
        case Section::kParameters:
          if (reader.parameterCount < 5) reader.parameters[reader.parameterCount++].assign(line);
          break;
        case Section::kExplanation:
          // Explanation lines are cut on arrival, text and parameter lines only when the record is
          // built.
          if (reader.helpCount < kHelpLineCount) reader.help[reader.helpCount++].assign(line.substr(0, kHelpLineWidth));
          break;
        // Content before the first "#" of a file or after a "!#" belongs to no record and is
        // ignored.
        case Section::kNone:
          break;
      }
      break;
  }
  return kind;
}

// A record left open at the end of the content is not returned, but its lines stay in the reader,
// and those the next file does not overwrite become part of its first record.
ExchangeReadResult ReadExchangeContent(ExchangeReader& reader, std::string_view content) {
  ExchangeReadResult result;
  StartExchangeFile(reader);
  for (const std::string& line : ExchangeLines(content)) {
    FeedResult fed = FeedExchangeLine(reader, line);
    if (fed.kind == FeedResult::kStored) {
      result.records.push_back(std::move(fed.record));
    } else if (fed.kind == FeedResult::kParameterError) {
      result.parameterError = true;
      result.errorLine = fed.errorLine;
      // The reader must not be fed after this error; the records stored so far remain in the
      // result.
      break;
    }
  }
  return result;
}

ExchangeReadResult ReadExchangeContent(std::string_view content) {
  ExchangeReader reader = MakeExchangeReader();
  return ReadExchangeContent(reader, content);
}

}  // namespace bank
