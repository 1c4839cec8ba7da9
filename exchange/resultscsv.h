// The results log as a spreadsheet: CSV in UTF-8 with a byte order mark,
// ";" between the fields and CR LF after each row, which German spreadsheet
// programs open directly.  One row per logged session:
//   Name;Datum;Uhrzeit;Thema;Fragen;Dauer;Fehler;Punkte;Punkte möglich;Note
// The date is written with its century (24.03.1995); numbers are whole
// numbers.  The log holds no points possible, so that column stays empty.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// The start of every CSV file the export writes: the byte order mark and
// the header row.  A file that begins with it was written by the export.
inline constexpr std::string_view kCsvHeader =
    "\xEF\xBB\xBFName;Datum;Uhrzeit;Thema;Fragen;Dauer;Fehler;Punkte;Punkte möglich;Note\r\n";

// A log date dd.mm.yy (or a date given as dd.mm.yyyy) as the number
// yyyymmdd; two-digit years 80..99 are 1980..1999, 00..79 are 2000..2079.
// Nothing when it is no valid date.
std::optional<int> DateKey(std::string_view date);

struct CsvFilter {
  std::string name;             // CP437, compared as the trainer compares names; empty: every learner
  std::optional<int> from, to;  // DateKey values, inclusive
};

// The CSV rows of log lines given one at a time, kept in a buffer that the
// caller empties as it goes (without the header row).
class CsvRows {
 public:
  // room: the bytes of rows expected before the buffer is emptied.
  CsvRows(CsvFilter filter, std::size_t room);
  // The row of one plain log line (nothing for an empty line or one the
  // filter leaves out).
  void Add(std::string_view line);
  // The rows made since the start or the last Clear.
  std::string_view Text() const { return std::string_view(buffer_.data(), used_); }
  void Clear() { used_ = 0; }
  int Rows() const { return rows_; }
  // Lines left out of a date range because their date is not valid.
  int Undated() const { return undated_; }

 private:
  int DateKeyOf(std::string_view date);

  CsvFilter filter_;
  std::string buffer_;  // rows in front, room behind
  std::size_t used_ = 0;
  int rows_ = 0, undated_ = 0;
  std::uint64_t lastDate_ = 0;  // the bytes of the last date of 8 characters
  int lastKey_ = 0;             // and its DateKey (0: none)
};

struct CsvResult {
  std::string text;
  int rows = 0;
  int undated = 0;  // lines left out of a date range because their date is not valid
};

// The CSV of a plain log content (lines of MASTER.DAX): the header and a
// row for each line.
CsvResult ResultsCsv(std::string_view plainLog, const CsvFilter& filter);

}  // namespace exchange
