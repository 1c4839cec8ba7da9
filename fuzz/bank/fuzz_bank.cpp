// Feeds random bytes to every reader of the question bank and checks the
// properties that must hold for any input: no reader faults, the limits of
// each file are kept, and a record written in the exchange format reads
// back the same whenever its fields can be written as lines at all.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bank/bank.h"
#include "toolkit/strrest.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Fields that the exchange format can carry: no line-breaking byte, and no
// line of the record that a reader would take for a control line.
bool Writable(const bank::BankRecord& r) {
  std::vector<std::string> lines = bank::ExchangeRecordLines(r, 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool control = i == 0 || i == 19 || i == 25 || i == 41;
    if (lines[i].find_first_of("\r\n\x1a") != std::string::npos) return false;
    if (!control && bank::ClassifyLine(lines[i]) != bank::LineKind::kContent) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // Line files.
  auto topics = bank::ParseTopics(input);
  Require(topics.size() <= bank::kMaxTopics);
  for (const auto& t : topics) Require(t.topicTitle.size() <= bank::kTopicTitleWidth);
  Require(bank::ParseSizes(input).size() <= bank::kMaxSizeEntries);
  auto pictures = bank::ParsePictures(input);
  Require(pictures.size() <= bank::kMaxPictures);
  for (const auto& p : pictures) Require(p.pictureName.empty() || bank::IsBareFileName(p.pictureName));
  Require(bank::ParseExamList(input).size() <= bank::kMaxExamQuestions);
  for (const auto& k : bank::ParseKeywordIndex(input)) Require(k.size() <= bank::kKeywordWidth);
  Require(static_cast<int>(toolkit::SplitBlockLines(input).size()) == toolkit::CountLines(input));
  (void)bank::TopicLineCount(input);

  // Numbers and solutions.
  double value = bank::NumericValue(input);
  Require(std::isfinite(value));
  (void)bank::RoundToInteger(value);
  (void)bank::QuestionPoints(input);
  bank::SeparatorResult prepared = bank::NormaliseSolution(input);
  Require(prepared.text.size() <= input.size());

  // Fixed records.
  auto keyword = bank::KeywordFromBytes(input);
  Require(keyword.keywordQuestions.size() <= bank::kMaxKeywordQuestions);
  bank::BankRecord record{bank::QuestionFromBytes(input),
                          bank::HelpFromBytes(input.size() > 1439 ? input.substr(1439) : std::string_view{})};
  Require(bank::QuestionBytes(record.question) == bank::QuestionBytes(bank::QuestionFromBytes(bank::QuestionBytes(record.question))));
  (void)bank::PrepareQuestion(record.question);

  // Exchange format: the check and the reading rules on the raw input...
  bank::FileCheck check = bank::CheckExchangeFile(input);
  bank::ExchangeReadResult read = bank::ReadExchangeContent(input);
  if (check.result == bank::FileCheckResult::kPassed && !read.parameterError)
    Require(static_cast<int>(read.records.size()) == check.records());
  // ...and the round trip of the record made from it.
  if (Writable(record)) {
    std::string text = bank::ExchangeRecordText(record, 1);
    Require(bank::CheckExchangeFile(text).result == bank::FileCheckResult::kPassed);
    bank::ExchangeReadResult back = bank::ReadExchangeContent(text);
    Require(!back.parameterError && back.records.size() == 1 && back.records[0] == record);
  }
  return 0;
}
