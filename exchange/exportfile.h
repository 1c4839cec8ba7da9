// Writing an export file: into a temporary file beside it that is renamed
// over the target when all is written (through the file services), and
// never over a file the export did not write unless the user says so.  A
// file counts as written by the export when it begins with the mark of its
// format (the first line of a GIFT or Moodle XML file, the byte order mark
// and header row of a CSV).  An export is made from the bank or the log and
// can be made again at any time, so it is not synced before the rename.
#pragma once
#include <string_view>

#include "services/tempfile.h"

namespace exchange {

enum class WriteOutcome {
  kWritten,
  kForeignFile,  // a file of that name exists without the mark; left alone
  kFailed,       // the error code of the file services tells why
};

// An export file written piece by piece.
class ExportFile {
 public:
  // Makes the temporary file; kForeignFile or kFailed when it may not or
  // cannot be written, else kWritten.
  WriteOutcome Open(std::string_view name, std::string_view mark, bool overwrite);
  bool Write(std::string_view piece);
  // Puts the file in place; the temporary file is gone either way.
  WriteOutcome Commit();

 private:
  services::TempFile temp_;
};

// A whole export file at once.
WriteOutcome WriteExportFile(std::string_view name, std::string_view content, std::string_view mark, bool overwrite);

}  // namespace exchange
