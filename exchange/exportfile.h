// Writing an export file: atomically (a temporary file renamed over the
// target, through the file services), and never over a file the export
// did not write unless the user says so.  A file counts as written by the
// export when it begins with the mark of its format (the first line of a
// GIFT or Moodle XML file, the byte order mark and header row of a CSV).
#pragma once
#include <string_view>

namespace exchange {

enum class WriteOutcome {
  kWritten,
  kForeignFile,  // a file of that name exists without the mark; left alone
  kFailed,       // the error code of the file services tells why
};

WriteOutcome WriteExportFile(std::string_view name, std::string_view content, std::string_view mark, bool overwrite);

}  // namespace exchange
