// The question bank of the demo installation, built from readable sources:
//   - a topic list (one line per topic area: the file of its questions and
//     its title),
//   - one question file per topic in the exchange format (UTF-8), each
//     record labelled on its Satzanfang line ("# ET01"),
//   - a keyword list ("Keyword = ET01, MA05, ..."),
//   - the prepared exam (one label per line).
// Labels keep the keywords and the exam right when questions are added or
// moved: the numbers are given only when the bank is built.  The question
// files stay valid exchange-format files, so the import program reads them
// too (it ignores the text after the "#").
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bank/exchange.h"
#include "install/tools/textsource.h"

namespace installtools {

struct TopicSource {
  std::string file;   // question file, relative to the topic list
  std::string title;  // CP437, at most 27 characters
  int line = 0;
};
// "# comment" and blank lines are skipped; each other line is a file name,
// blanks, and the title.  Throws SourceError.
std::vector<TopicSource> ParseTopicList(std::string_view utf8);

struct LabelledRecord {
  std::string label;
  int line = 0;  // the Satzanfang line in its file
  bank::BankRecord record;
};
// Reads one question file: converts it to CP437, checks that it is a clean
// exchange-format file (every record complete, every field within its
// width, nothing outside the records), reads it with the bank's reading
// rules and checks that every question can be asked as written (a choice
// solution within its choices, a text solution that fits its input, an
// explanation).  Throws SourceError with the line of the fault.
std::vector<LabelledRecord> ReadQuestionSource(std::string_view utf8);

struct KeywordSource {
  std::string keyword;  // CP437
  std::vector<std::string> labels;
  int line = 0;
};
std::vector<KeywordSource> ParseKeywordList(std::string_view utf8);
// One label per line ("#" comments and blank lines skipped).
struct ExamSource {
  std::vector<std::string> labels;
  std::vector<int> lines;
};
ExamSource ParseExamSource(std::string_view utf8);

// The files of the bank, by their names in the installation.
using BankFiles = std::map<std::string, std::string>;

// A fault in one of the sources, named for the message ("topic list",
// "keyword list", "exam list" or the question file).
struct BankSourceError : SourceError {
  BankSourceError(std::string source, int line, const std::string& what)
      : SourceError(line, what), source(std::move(source)) {}
  std::string source;
};

// Builds FRAGEN.DAX, HELP.DAX, THEMEN.DAX, VERZ.DAX, STICHWT.DAX and
// KLAUSUR.NUR.  readFile gives the UTF-8 content of a question file named
// in the topic list.  Throws BankSourceError.
BankFiles BuildBank(std::string_view topicList, std::string_view keywordList, std::string_view examList,
                    const std::function<std::string(const std::string&)>& readFile);

}  // namespace installtools
