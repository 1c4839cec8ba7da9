// The results log written as a CSV file.  The log is cut into stretches
// that several threads read, unscramble and convert at once; their rows are
// written in the order of the log.  A line belongs to the stretch in which
// it starts.  Memory is a stretch or two per thread, whatever the length of
// the log.
#pragma once
#include <cstddef>

#include "exchange/exportfile.h"
#include "exchange/resultscsv.h"
#include "services/filecrpt.h"

namespace exchange {

struct CsvExport {
  bool read = true;     // false: a stretch of the log could not be read (error code set)
  bool written = true;  // false: the file could not be written (error code set)
  int rows = 0;
  int undated = 0;  // lines left out of a date range because their date is not valid
};

// Threads at most: more gain little against the writing, which is one
// thread's at a time.
inline constexpr unsigned kCsvMaxThreads = 4;
// Bytes of the log in a stretch.
inline constexpr std::size_t kCsvStretch = 256 * 1024;

// Writes the header and the rows of every line of the log to file.
CsvExport WriteResultsCsv(const services::ScrambledSnapshot& log, const CsvFilter& filter, ExportFile& file,
                          std::size_t stretch = kCsvStretch);

}  // namespace exchange
