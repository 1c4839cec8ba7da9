#include "exchange/exportfile.h"

#include <optional>
#include <string>

#include "services/files.h"

namespace exchange {

WriteOutcome WriteExportFile(std::string_view name, std::string_view content, std::string_view mark, bool overwrite) {
  if (!overwrite && services::FindFile(name)) {
    std::optional<std::string> existing = services::ReadWholeFile(name);
    if (!existing || existing->compare(0, mark.size(), mark) != 0) return WriteOutcome::kForeignFile;
  }
  return services::ReplaceFile(name, content) ? WriteOutcome::kWritten : WriteOutcome::kFailed;
}

}  // namespace exchange
