// The results log as a spreadsheet: CSV in UTF-8 with a byte order mark,
// ";" between the fields and CR LF after each row, which German spreadsheet
// programs open directly.  One row per logged session:
//   Name;Datum;Uhrzeit;Thema;Fragen;Dauer;Fehler;Punkte;Punkte möglich;Note
// The date is written with its century (24.03.1995); numbers are whole
// numbers.  The log holds no points possible, so that column stays empty.
#pragma once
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

struct CsvResult {
  std::string text;
  int rows = 0;
  int undated = 0;  // lines left out of a date range because their date is not valid
};

// The CSV of a plain log content (lines of MASTER.DAX).
CsvResult ResultsCsv(std::string_view plainLog, const CsvFilter& filter);

}  // namespace exchange
