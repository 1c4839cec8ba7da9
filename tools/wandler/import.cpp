// The import itself, apart from the screen: the reading rules applied to a
// run of exchange files, and the new topic table.
#include <algorithm>
#include <cstring>

#include "bank/linefiles.h"
#include "bank/textitem.h"
#include "bank/records.h"
#include "tools/wandler/wandler.h"

namespace wandler {

LineCursor::LineCursor(std::string_view content) : text_(bank::BeforeEndOfFile(content)) {}

// The position of the next c at or after the cursor (the end when there is
// none), searched again only once the cursor has passed the one found, so a
// file is scanned once for each of the two characters.
std::size_t LineCursor::NextOf(char c, std::size_t& found) {
  if (found < position_ || found == kUnknown) {
    const void* at = std::memchr(text_.data() + position_, c, text_.size() - position_);
    found = at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_.data()) : text_.size();
  }
  return found;
}

bool LineCursor::Next(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  // The line ends at the first CR or LF, whichever comes first.
  std::size_t end = std::min(NextOf('\n', nextLf_), NextOf('\r', nextCr_));
  line = text_.substr(position_, end - position_);
  position_ = end;
  if (position_ < text_.size() && text_[position_] == '\r') {
    ++position_;
    if (position_ < text_.size() && text_[position_] == '\n') ++position_;
  } else if (position_ < text_.size() && text_[position_] == '\n') {
    ++position_;
  }
  return true;
}

bank::FileCheck CheckExchangeText(std::string_view content) {
  bank::FileCheck check;
  LineCursor lines(content);
  std::string_view line;
  bool first = true;
  while (lines.Next(line)) {
    bank::CountControlLine(check, line, first);
    first = false;
    // The first line decides the record-start error; nothing else is looked at.
    if (check.result == bank::FileCheckResult::kNoRecordStart) return check;
  }
  if (first) {
    check.result = bank::FileCheckResult::kNoRecordStart;
    return check;
  }
  bank::FinishFileCheck(check);
  return check;
}

void ImportFile(bank::ExchangeReader& reader, int file, std::string_view content, ImportedBank& out,
                ImportProgress* progress) {
  out.first[static_cast<std::size_t>(file)] = reader.recordCounter + 1;
  bank::StartExchangeFile(reader);
  if (progress) progress->StartFile(file);
  LineCursor lines(content);
  std::string_view line;
  while (lines.Next(line)) {
    if (progress) progress->BeforeLine(file, reader.recordCounter);
    int errorLine = 0;
    const bank::FeedResult::Kind fed = bank::TakeExchangeLine(reader, line, errorLine);
    if (fed == bank::FeedResult::kStored) {
      bank::AppendBuiltRecord(reader, out.questions, out.help);
    } else if (fed == bank::FeedResult::kParameterError) {
      out.parameterError = true;
      out.errorFile = file;
      out.errorLine = errorLine;
      break;
    }
  }
  out.records = reader.recordCounter;
  out.last[static_cast<std::size_t>(file)] = reader.recordCounter;
}

ImportedBank ImportFiles(const std::vector<std::string_view>& contents, ImportProgress* progress,
                         const RecordsOfAFile& takeRecords) {
  ImportedBank out;
  // Room for the records of the exchange text held at once (about 2 500
  // bytes of text each: of the largest file when they are handed over,
  // else of all), so the records are not copied while they grow.
  std::size_t bytes = 0;
  for (std::string_view content : contents)
    bytes = takeRecords ? std::max(bytes, content.size()) : bytes + content.size();
  out.questions.reserve(bytes / 2400 * bank::kQuestionRecordSize);
  out.help.reserve(bytes / 2400 * bank::kHelpRecordSize);
  bank::ExchangeReader reader = bank::MakeExchangeReader();
  int file = 0;
  for (std::string_view content : contents) {
    if (++file > bank::kMaxExchangeFiles) break;
    ImportFile(reader, file, content, out, progress);
    if (out.parameterError) break;
    if (takeRecords) {
      takeRecords(out.questions, out.help);
      out.questions.clear();
      out.help.clear();
    }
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
