// The results log MASTER.DAX: one line per graded session, nine fields at
// the starts of 14-column zones, kept scrambled on disk.  Lines are only
// appended and read through the scrambler's helpers, which lock the file,
// unscramble in memory and replace it atomically, so the plain form never
// reaches the disk and several trainers in one directory lose no line.
#pragma once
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

// Appends one line; false when the log could not be written (error code
// set).
bool AppendToResultsLog(const LogRecord& record);
// Every line of the log in plain form, or nothing when it is missing.
std::optional<std::vector<std::string>> ReadResultsLog();

}  // namespace trainer
