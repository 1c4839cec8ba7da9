// The import itself, apart from the screen: the reading rules applied to a
// run of exchange files, and the new topic table.
#include "bank/linefiles.h"
#include "bank/records.h"
#include "tools/wandler/wandler.h"

namespace wandler {

void ImportFile(bank::ExchangeReader& reader, int file, std::string_view content, ImportedBank& out,
                ImportProgress* progress) {
  out.first[static_cast<std::size_t>(file)] = reader.recordCounter + 1;
  bank::StartExchangeFile(reader);
  if (progress) progress->StartFile(file);
  for (const std::string& line : bank::ExchangeLines(content)) {
    if (progress) progress->BeforeLine(file, reader.recordCounter);
    bank::FeedResult fed = bank::FeedExchangeLine(reader, line);
    if (fed.kind == bank::FeedResult::kStored) {
      out.questions += bank::QuestionBytes(fed.record.question);
      out.help += bank::HelpBytes(fed.record.help);
    } else if (fed.kind == bank::FeedResult::kParameterError) {
      out.parameterError = true;
      out.errorFile = file;
      out.errorLine = fed.errorLine;
      break;
    }
  }
  out.records = reader.recordCounter;
  out.last[static_cast<std::size_t>(file)] = reader.recordCounter;
}

ImportedBank ImportFiles(const std::vector<std::string>& contents, ImportProgress* progress) {
  ImportedBank out;
  bank::ExchangeReader reader = bank::MakeExchangeReader();
  int file = 0;
  for (const std::string& content : contents) {
    if (++file > bank::kMaxExchangeFiles) break;
    ImportFile(reader, file, content, out, progress);
    if (out.parameterError) break;
  }
  return out;
}

std::string NewTopicTable(std::string_view currentTable, int fileCount, const ImportedBank& imported) {
  std::vector<bank::TopicEntry> topics = bank::ParseTopics(currentTable);
  std::array<std::string, bank::kMaxTopics + 1> titles;
  const int lines = static_cast<int>(topics.size());
  for (int t = 1; t <= lines; ++t) titles[static_cast<std::size_t>(t)] = topics[static_cast<std::size_t>(t - 1)].topicTitle;
  if (lines != fileCount)
    for (int k = 1; k <= fileCount && k <= bank::kMaxTopics; ++k)
      titles[static_cast<std::size_t>(k)] = bank::ExchangeFileStem(k);
  std::string table;
  for (int t = 1; t <= bank::kMaxTopics; ++t) {
    const std::string& title = titles[static_cast<std::size_t>(t)];
    if (title.empty() || title == " ") continue;
    int first = imported.first[static_cast<std::size_t>(t)], last = imported.last[static_cast<std::size_t>(t)];
    if (first == 0 && last == 0) continue;
    if (auto line = bank::TopicLine(last, first, title)) table += *line + "\r\n";
  }
  return table;
}

}  // namespace wandler
