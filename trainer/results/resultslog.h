// The results log MASTER.DAX: one line per graded session, nine fields at
// the starts of 14-column zones, kept scrambled on disk.  Lines are only
// appended and read through the scrambler's helpers, which lock the file,
// unscramble in memory and replace it atomically, so the plain form never
// reaches the disk and several trainers in one directory lose no line.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trainer {

inline constexpr const char* kResultsLogFile = "MASTER.DAX";

// The fields of a log line as the evaluation writes them.
struct LogRecord {
  std::string userName;    // up to 11 characters
  std::string date;        // dd.mm.yy
  std::string time;        // hh:mm of the evaluation
  std::string title;       // the first 11 characters of the session title
  std::string questions;   // sessionSize with its leading blank, " 20"
  std::string duration;    // hh:mm:ss
  std::string errors;      // the error count as the log holds it, " 3 "
  std::string points;      // " 25"
  std::string grade;       // "1".."6" or empty
};
// The plain line without its CR LF: each field at the start of its zone
// (zone k at column 1 + 14 (k - 1)), blanks up to the next zone, the grade
// last.  A field that would reach the next zone is cut to 13 characters,
// so that the columns stay fixed.
std::string FormatLogLine(const LogRecord& record);

// A line read back from the columns of its fields; a column range beyond
// the end of the line gives the shorter or empty text.
struct LogEntry {
  std::string name;       // columns 1-11, trailing blanks and NULs removed
  std::string date;       // 15-22
  std::string time;       // 29-33
  std::string title;      // 43-53
  std::string questions;  // 58-60
  std::string duration;   // 71-78
  std::string errors;     // 86-88
  std::string points;     // 100-103 (the printed list takes 100-102)
  std::string grade;      // 113-114
  int gradeNumber = 0;    // the grade read as a number; empty gives 0
};
LogEntry ParseLogLine(std::string_view line);

// The same columns as views into the line, for the readers that go over a
// long log and look closely only at the lines of one user.  The two below
// are defined here, so that a reader going over every line of a long log
// gets the views in registers, not through memory.
struct LogFields {
  std::string_view name, date, time, title, questions, duration, errors, points, grade;
};
namespace detail {
// Columns from..to (1-based, inclusive) of a line, shorter at its end.
inline std::string_view LogColumns(std::string_view line, std::size_t from, std::size_t to) {
  if (from > line.size()) return {};
  return line.substr(from - 1, to - from + 1);
}
}  // namespace detail

// Only the name (columns 1-11 without trailing blanks and NULs).
inline std::string_view LogLineName(std::string_view line) {
  std::string_view name = detail::LogColumns(line, 1, 11);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  return name;
}

inline LogFields LogFieldsOf(std::string_view line) {
  using detail::LogColumns;
  if (line.size() >= 113) {
    // A line that reaches the grade (every graded line the trainer writes):
    // the fields straight from their columns.
    const char* p = line.data();
    return LogFields{LogLineName(line), {p + 14, 8}, {p + 28, 5}, {p + 42, 11}, {p + 57, 3},
                     {p + 70, 8},       {p + 85, 3}, {p + 99, 4}, {p + 112, line.size() >= 114 ? 2u : 1u}};
  }
  return LogFields{LogLineName(line),         LogColumns(line, 15, 22),  LogColumns(line, 29, 33),
                   LogColumns(line, 43, 53),  LogColumns(line, 58, 60),  LogColumns(line, 71, 78),
                   LogColumns(line, 86, 88),  LogColumns(line, 100, 103), LogColumns(line, 113, 114)};
}

// A number field of a line read as a number (RoundToInteger of
// NumericValue); the grade field read as a number.
int LogNumber(std::string_view field);
int GradeNumberOf(std::string_view gradeField);

// Goes over the lines of a plain log content (CR LF, or LF) in order;
// stops early when visit returns false.
template <class Visit>
void ForEachLogLine(std::string_view content, Visit&& visit) {
  std::size_t pos = 0;
  while (pos < content.size()) {
    std::size_t nl = content.find('\n', pos);
    std::size_t end = nl == std::string_view::npos ? content.size() : nl;
    std::size_t stop = end > pos && content[end - 1] == '\r' ? end - 1 : end;
    if (!visit(content.substr(pos, stop - pos))) return;
    pos = nl == std::string_view::npos ? content.size() : nl + 1;
  }
}

// Appends one line; false when the log could not be written (error code
// set).
bool AppendToResultsLog(const LogRecord& record);
// Every line of the log in plain form, or nothing when it is missing.
std::optional<std::vector<std::string>> ReadResultsLog();
// The whole plain content of the log, or nothing when it is missing.
std::optional<std::string> ReadResultsLogText();
// Goes over the lines of the log as ForEachLogLine does, a chunk of the file
// at a time, whatever its length; false when the log is missing.
bool ForEachResultsLogLine(const std::function<bool(std::string_view)>& visit);
// The same lines cut into up to kLogStretches stretches of whole lines of at
// least minStretch bytes, which threads of their own go over at once (a
// short log is one stretch, gone over here): visit(k, line) gets the lines
// of stretch k in order, the stretches numbered in the order of the log;
// never two calls for one stretch at the same time, and visit must not
// throw.  The number of stretches, or -1 when the log is missing or cannot
// be read.
inline constexpr int kLogStretches = 4;
inline constexpr std::size_t kMinLogStretch = std::size_t{1} << 20;
int ForEachResultsLogLineInStretches(const std::function<void(int, std::string_view)>& visit,
                                     std::size_t minStretch = kMinLogStretch);

}  // namespace trainer
