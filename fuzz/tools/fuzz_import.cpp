// Feeds random text to the import as a run of up to 16 topic files (the
// input split at NUL bytes) and checks what must hold for any input: the
// check and the import never fault; the import splits lines and checks a
// file exactly as the bank's reading rules do; when every file passes the check and no
// parameter error stops the import, exactly one record is stored per
// record start, the bank files grow by whole records, the ranges of the
// files follow one another, and the new topic table reads back with those
// ranges.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank.h"
#include "bank/bankwriter.h"
#include "tools/wandler/wandler.h"

namespace {

void RequireAt(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "property of line %d does not hold\n", line);
  std::abort();
}
#define Require(condition) RequireAt((condition), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The last part is the current topic table, the others are the files.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (parts.size() < bank::kMaxExchangeFiles + 1) {
    std::size_t nul = input.find('\0', start);
    parts.emplace_back(input.substr(start, nul == std::string_view::npos ? std::string_view::npos : nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  const std::string table = parts.size() > 1 ? parts.back() : std::string();
  if (parts.size() > 1) parts.pop_back();

  bool allPassed = true;
  std::vector<int> starts;
  for (const std::string& file : parts) {
    // The import's own line reading splits as the bank's reading rules do.
    std::vector<std::string> expected = bank::ExchangeLines(file);
    wandler::LineCursor cursor(file);
    std::string_view line;
    std::size_t n = 0;
    while (cursor.Next(line)) Require(n < expected.size() && line == expected[n++]);
    Require(n == expected.size());
    bank::FileCheck check = wandler::CheckExchangeText(file);
    bank::FileCheck reference = bank::CheckExchangeFile(file);
    Require(check.result == reference.result && check.satzanfang == reference.satzanfang &&
            check.parameter == reference.parameter && check.hilfstext == reference.hilfstext &&
            check.satzende == reference.satzende);
    allPassed = allPassed && check.result == bank::FileCheckResult::kPassed;
    starts.push_back(check.satzanfang);
  }
  wandler::ImportedBank imported = wandler::ImportFiles(std::vector<std::string_view>(parts.begin(), parts.end()));
  const std::size_t stored = imported.questions.size() / bank::kQuestionRecordSize;
  Require(imported.questions.size() % bank::kQuestionRecordSize == 0);
  Require(imported.help.size() == stored * bank::kHelpRecordSize);
  if (imported.parameterError) {
    Require(imported.errorFile >= 1 && imported.errorFile <= static_cast<int>(parts.size()));
    Require(imported.errorLine >= 0);
    return 0;
  }
  if (!allPassed) return 0;

  int total = 0;
  for (std::size_t k = 1; k <= parts.size(); ++k) {
    Require(imported.first[k] == total + 1);
    total += starts[k - 1];
    Require(imported.last[k] == total);
  }
  Require(imported.records == total);
  Require(stored == static_cast<std::size_t>(total));

  // Every stored record has its fields at their widths.
  for (std::size_t r = 0; r < stored; ++r) {
    std::string_view bytes = std::string_view(imported.questions).substr(r * bank::kQuestionRecordSize,
                                                                         bank::kQuestionRecordSize);
    Require(bank::QuestionBytes(bank::QuestionFromBytes(bytes)) == bytes);
  }

  if (total > bank::kMaxImportedRecords) return 0;  // the program refuses such a run
  const int fileCount = static_cast<int>(parts.size());
  std::vector<bank::TopicEntry> written = bank::ParseTopics(wandler::NewTopicTable(table, fileCount, imported));
  Require(written.size() <= static_cast<std::size_t>(fileCount));
  for (const bank::TopicEntry& t : written) {
    bool found = false;
    for (int k = 1; k <= fileCount; ++k)
      found = found || (t.firstQuestion == imported.first[static_cast<std::size_t>(k)] &&
                        t.lastQuestion == imported.last[static_cast<std::size_t>(k)]);
    Require(found);
  }
  return 0;
}
