/*
 * Turns the readable question sources into the finished bank files, held in memory as a map from
 * file name to content. The topic list is parsed first because it names the question files; each
 * of these is then read, checked and kept with its labels, followed by the keyword list and the
 * exam. Only when all sources are parsed are the questions numbered, so that labels in the
 * keywords and the exam can be replaced by numbers. A fault stops the build at once with an
 * exception carrying a line number, or 0 when no single line is to blame, and the name of the
 * source is added on the way out.
 */
#include "services/strings.h"
#include "install/tools/banksource.h"

#include <cctype>
#include <set>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"

namespace installtools {

namespace {

// Strips blanks and tabs at both ends; a text of nothing else gives "", which callers use as their
// test for an empty entry.
std::string Trim(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// Serves the topic, keyword and exam lists only. In a question file "#" starts a record, so this
// test must not be applied there.
bool SkippedLine(const std::string& line) {
  std::string t = Trim(line);
  return t.empty() || t[0] == '#';
}

// Accepts 1 to 12 characters. The loop variable is unsigned because bytes above 127 would turn
// negative as plain char, and isalnum is undefined for such values.
bool IsLabel(std::string_view s) {
  if (s.empty() || s.size() > 12) return false;
  for (unsigned char c : s)
    if (!std::isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// The first word after a control marker of the given length, or "".
std::string LabelAfter(std::string_view line, std::size_t marker) {
  // The marker is cut off by length alone, so the caller must already know the line starts with
  // it. "# ET01 Ohm" with marker 1 gives "ET01", and the rest of the line is dropped.
  std::string rest = Trim(line.substr(marker));
  std::size_t end = rest.find_first_of(" \t");
  return end == std::string::npos ? rest : rest.substr(0, end);
}

// Counts only the blank as empty: a line with a tab is content, and a line of length 0 is blank.
bool AllBlank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string Number(int n) { return std::to_string(n); }

// The checks a question must pass to be asked as written.
void CheckQuestion(const LabelledRecord& r) {
  const bank::QuestionRecord& q = r.record.question;
  const bank::PreparedQuestion p = bank::PrepareQuestion(q);
  // Every fault found here is reported at the line where the record starts, since the fields no
  // longer know their own lines; the label in the message narrows it down.
  const int at = r.line;
  const std::string who = "question " + r.label + ": ";
  if (!p.usable)
    throw SourceError(at, who + "cannot be asked (solution empty, or parameter 1, 2 or 3 zero)");
  if (AllBlank(q.textLines[0])) throw SourceError(at, who + "the first text line is empty");
  const double lines = p.questionLines;
  // Parameter 1 arrives as a double, so comparing it with its whole part rejects a value such as
  // 2.5 before the range is tested.
  if (lines != static_cast<int>(lines) || lines < 1 || lines > bank::kTextLineCount)
    throw SourceError(at, who + "parameter 1 must be a whole number of lines 1..18");
  if (p.points < 1) throw SourceError(at, who + "points must be at least 1");
  if (p.answerLength <= 1) {
    // The limit of 9 also serves the next test, which compares against '0' + highestChoice: with 4
    // choices that is '4', and above 9 it would no longer be a digit.
    if (p.highestChoice < 1 || p.highestChoice > 9)
      throw SourceError(at, who + "a choice question needs 1..9 choices (parameter 3)");
    if (p.solution.size() != 1 || p.solution[0] < '1' || p.solution[0] > '0' + p.highestChoice)
      throw SourceError(at, who + "the solution of a choice question must be one of 1.." +
                                Number(p.highestChoice));
  } else if (!p.decimalSeparator && static_cast<int>(p.solution.size()) > p.answerLength) {
    // Length is tested only for solutions without a decimal separator; those with one are let
    // through whatever their length.
    throw SourceError(at, who + "the solution is longer than the answer input (parameter 2)");
  }
  // The trainer drops the blanks of the stored solution but keeps those of
  // a typed answer: a solution with a blank inside can never be typed.
  if (services::RemoveBlanks(q.solution) != Trim(q.solution))
    throw SourceError(at, who + "the solution holds a blank, which no typed answer can match");
  // One explanation line with something other than blanks is enough; the other lines may stay
  // empty.
  bool explained = false;
  for (const std::string& l : r.record.help.helpLines) explained = explained || !AllBlank(l);
  if (!explained) throw SourceError(at, who + "has no explanation");
}

}  // namespace

std::vector<TopicSource> ParseTopicList(std::string_view utf8) {
  std::vector<TopicSource> topics;
  int number = 0;
  for (const std::string& line : services::SplitLines(utf8)) {
    // Counted before anything is skipped, so messages give the position in the source file,
    // comments and blank lines included.
    ++number;
    if (SkippedLine(line)) continue;
    std::string t = Trim(line);
    // The line is already trimmed, so a gap found here has a file name before it and a title after
    // it; neither can be empty. It follows that a file name cannot contain a blank.
    std::size_t gap = t.find_first_of(" \t");
    if (gap == std::string::npos) throw SourceError(number, "a topic needs a file name and a title");
    TopicSource topic;
    topic.file = t.substr(0, gap);
    // Converted before it is measured: CP437 has one byte per character, so size() counts
    // characters, while an umlaut would count twice in UTF-8.
    topic.title = LineToCp437(Trim(t.substr(gap)), number);
    topic.line = number;
    if (topic.title.size() > static_cast<std::size_t>(bank::kTopicTitleWidth))
      throw SourceError(number, "the title has " + Number(static_cast<int>(topic.title.size())) +
                                    " characters, at most 27 fit");
    if (topic.title.find_first_of(",\"") != std::string::npos)
      throw SourceError(number, "a title must not hold a comma or a double quote");
    topics.push_back(topic);
  }
  if (topics.empty()) throw SourceError(0, "no topic");
  if (topics.size() > static_cast<std::size_t>(bank::kMaxTopics))
    throw SourceError(0, "more than 16 topics; the programs use only the first 16");
  return topics;
}

std::vector<LabelledRecord> ReadQuestionSource(std::string_view utf8) {
  // The state names the part of the record being read and moves in a fixed circle: none, text,
  // parameters, help and back to none. Each marker is accepted in one state only, so a missing or
  // misplaced marker is reported where it is noticed.
  enum class State { kNone, kText, kParameters, kHelp } state = State::kNone;
  std::vector<std::string> lines;
  std::vector<LabelledRecord> records;
  std::set<std::string> labels;
  int textCount = 0, parameterCount = 0, helpCount = 0, recordLine = 0;
  int number = 0;
  std::string label;
  for (const std::string& source : services::SplitLines(utf8)) {
    ++number;
    // Conversion comes before classification and measuring, so both work on the same bytes that
    // are later handed to the reading rules.
    std::string line = LineToCp437(source, number);
    const std::size_t width = line.size();
    switch (bank::ClassifyLine(line)) {
      case bank::LineKind::kSatzanfang:
        if (state != State::kNone)
          throw SourceError(number, "the record of line " + Number(recordLine) + " is not closed by \"!#\"");
        label = LabelAfter(line, 1);
        if (!IsLabel(label))
          throw SourceError(number, "a record starts with \"#\" and its label (letters, digits, - or _, "
                                    "at most 12), e.g. \"# ET01\"");
        if (!labels.insert(label).second) throw SourceError(number, "label " + label + " used twice");
        state = State::kText;
        // The counters belong to one record; without this reset the second record would run into
        // the limits of the first.
        textCount = parameterCount = helpCount = 0;
        recordLine = number;
        break;
      case bank::LineKind::kParameter:
        if (state != State::kText) throw SourceError(number, "\"**\" belongs after the question text of a record");
        state = State::kParameters;
        break;
      case bank::LineKind::kHilfstext: {
        if (state != State::kParameters || parameterCount != 5)
          throw SourceError(number, "\"*#\" must follow exactly 5 parameter lines");
        // Repeating the label after "*#" is optional. When it is given it must match the open
        // record, which catches blocks pasted into the wrong one.
        std::string own = LabelAfter(line, 2);
        if (!own.empty() && own != label)
          throw SourceError(number, "\"*# " + own + "\" inside the record " + label);
        state = State::kHelp;
        break;
      }
      case bank::LineKind::kSatzende:
        if (state != State::kHelp) throw SourceError(number, "\"!#\" must end a record after its explanation");
        // Only the label and start line are known now; the record itself stays empty until the
        // reading rules fill it in by position after the loop.
        records.push_back(LabelledRecord{label, recordLine, {}});
        state = State::kNone;
        break;
      case bank::LineKind::kContent:
        if (state == State::kNone)
          throw SourceError(number, "text outside a record (it would be ignored)");
        if (state == State::kText) {
          if (++textCount > bank::kTextLineCount) throw SourceError(number, "more than 18 question text lines");
          if (width > static_cast<std::size_t>(bank::kTextLineWidth))
            throw SourceError(number, "question text line of " + Number(static_cast<int>(width)) +
                                          " characters, at most 78 fit");
        } else if (state == State::kParameters) {
          // Must come before the table lookup: it keeps the index within 0..4. The count is raised
          // after the lookup, so the first line uses width 0 of the table but is called parameter
          // 1 in the message.
          if (parameterCount == 5) throw SourceError(number, "more than 5 parameter lines");
          const int limit = bank::kParameterWidths[static_cast<std::size_t>(parameterCount)];
          ++parameterCount;
          if (width > static_cast<std::size_t>(limit))
            throw SourceError(number, "parameter " + Number(parameterCount) + " has room for " +
                                          Number(limit) + " characters");
        } else {
          if (++helpCount > bank::kHelpLineCount) throw SourceError(number, "more than 15 explanation lines");
          if (width > static_cast<std::size_t>(bank::kHelpLineWidth))
            throw SourceError(number, "explanation line of " + Number(static_cast<int>(width)) +
                                          " characters, at most 65 fit");
        }
        break;
    }
    // Markers are kept along with the content, because the whole file is put together again below.
    lines.push_back(line);
  }
  if (state != State::kNone)
    throw SourceError(recordLine, "the record is not closed by \"!#\" before the end of the file");
  if (records.empty()) throw SourceError(0, "no record");

  // The records as the import program would read them.
  std::string content;
  for (const std::string& l : lines) content += l + "\r\n";
  // The loop above gives exact line numbers for faults; this second pass makes sure the bank's own
  // check counts the same records.
  const bank::FileCheck check = bank::CheckExchangeFile(content);
  if (check.result != bank::FileCheckResult::kPassed || check.records() != static_cast<int>(records.size()))
    throw SourceError(0, "the file does not pass the exchange-format file check");
  const bank::ExchangeReadResult read = bank::ReadExchangeContent(content);
  // Equal counts are what allows labels and records to be paired by index. With one record
  // missing, later labels would name the wrong questions.
  if (read.parameterError || read.records.size() != records.size())
    throw SourceError(read.errorLine, "the reading rules do not give one record per label");
  for (std::size_t i = 0; i < records.size(); ++i) {
    records[i].record = read.records[i];
    CheckQuestion(records[i]);
  }
  return records;
}

std::vector<KeywordSource> ParseKeywordList(std::string_view utf8) {
  std::vector<KeywordSource> keywords;
  std::set<std::string> seen;
  int number = 0;
  for (const std::string& line : services::SplitLines(utf8)) {
    ++number;
    if (SkippedLine(line)) continue;
    // The first "=" divides the line, so a keyword cannot contain one.
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) throw SourceError(number, "expected \"keyword = label, label, ...\"");
    KeywordSource k;
    k.line = number;
    k.keyword = LineToCp437(Trim(std::string_view(line).substr(0, eq)), number);
    if (k.keyword.empty()) throw SourceError(number, "empty keyword");
    if (k.keyword.size() > static_cast<std::size_t>(bank::kKeywordWidth))
      throw SourceError(number, "keyword of " + Number(static_cast<int>(k.keyword.size())) +
                                    " characters, at most 26 fit");
    // Compared as CP437 bytes, so spellings that differ in upper and lower case count as two
    // keywords.
    if (!seen.insert(k.keyword).second) throw SourceError(number, "keyword given twice");
    std::string rest = line.substr(eq + 1);
    // With commas turned into blanks, "ET01, MA05" and "ET01 MA05" read alike, and a doubled or
    // trailing comma adds no empty label.
    for (char& c : rest)
      if (c == ',') c = ' ';
    std::size_t pos = 0;
    while ((pos = rest.find_first_not_of(" \t", pos)) != std::string::npos) {
      std::size_t end = rest.find_first_of(" \t", pos);
      k.labels.push_back(rest.substr(pos, end - pos));
      // After the last label end is npos; the next search from there finds nothing and ends the
      // loop. Labels are not checked for existence here, as the questions are not numbered yet.
      pos = end;
    }
    if (k.labels.empty()) throw SourceError(number, "a keyword needs at least one question");
    if (k.labels.size() > static_cast<std::size_t>(bank::kMaxKeywordQuestions))
      throw SourceError(number, "more than 20 questions for one keyword");
    keywords.push_back(k);
  }
  return keywords;
}

// The two vectors grow together, so lines[i] is where labels[i] stood and can be reported later.
// An exam without any label is accepted, unlike an empty topic list.
ExamSource ParseExamSource(std::string_view utf8) {
  ExamSource exam;
  int number = 0;
  for (const std::string& line : services::SplitLines(utf8)) {
    ++number;
    if (SkippedLine(line)) continue;
    std::string label = Trim(line);
    if (!IsLabel(label)) throw SourceError(number, "expected one question label");
    exam.labels.push_back(label);
    exam.lines.push_back(number);
  }
  if (exam.labels.size() > static_cast<std::size_t>(bank::kMaxExamQuestions))
    throw SourceError(0, "more than 200 questions; the trainer uses only the first 200");
  return exam;
}

// Expects records[t] to hold the questions of topics[t], in the same order and at least as many
// entries.
BankFiles BuildBankFrom(const std::vector<TopicSource>& topics,
                        const std::vector<std::vector<LabelledRecord>>& records,
                        const std::vector<KeywordSource>& keywords, const ExamSource& exam) {
  std::map<std::string, int> numberOf;
  std::vector<bank::QuestionRecord> questions;
  std::vector<bank::HelpRecord> help;
  std::vector<bank::TopicEntry> entries;
  for (std::size_t t = 0; t < topics.size(); ++t) {
    bank::TopicEntry entry;
    // Numbers start at 1 and run on across topics: with 3 questions in the first and 2 in the
    // second, the ranges are 1..3 and 4..5.
    entry.firstQuestion = static_cast<std::int16_t>(questions.size() + 1);
    for (const LabelledRecord& r : records[t]) {
      questions.push_back(r.record.question);
      // Questions and help texts are added in pairs, so both files hold the same question at the
      // same position.
      help.push_back(r.record.help);
      // The question is already stored, so the size is its number. Reading a file only rules out
      // repeats within it; this catches a label shared by two files.
      if (!numberOf.emplace(r.label, static_cast<int>(questions.size())).second)
        throw BankSourceError(topics[t].file, r.line, "label " + r.label + " is used in another file too");
    }
    entry.lastQuestion = static_cast<std::int16_t>(questions.size());
    entry.topicTitle = topics[t].title;
    entries.push_back(entry);
  }
  // Tested before the entries are written, so a range too large for its 16 bits never reaches the
  // topic file.
  if (questions.size() > 9999) throw BankSourceError("topic list", 0, "more than 9999 questions");

  // Usable only once all topics are numbered. The caller passes the source name and line, so an
  // unknown label is reported where it was used, not where it was expected.
  auto resolve = [&](const std::string& source, int line, const std::string& label) {
    auto found = numberOf.find(label);
    if (found == numberOf.end()) throw BankSourceError(source, line, "no question has the label " + label);
    return found->second;
  };

  BankFiles files;
  files[bank::kQuestionFile] = bank::QuestionFileContent(questions);
  files[bank::kHelpFile] = bank::HelpFileContent(help);
  auto topicFile = bank::TopicFileContent(entries);
  if (!topicFile) throw BankSourceError("topic list", 0, "a topic line cannot be written");
  files[bank::kTopicFile] = *topicFile;

  // Index lines and keyword records are appended in the same round, which keeps the n-th line of
  // one file with the n-th record of the other.
  std::string index, keywordRecords;
  for (const KeywordSource& k : keywords) {
    std::vector<int> numbers;
    for (const std::string& label : k.labels) numbers.push_back(resolve("keyword list", k.line, label));
    auto bytes = bank::KeywordRecordBytes(numbers);
    if (!bytes) throw BankSourceError("keyword list", k.line, "the keyword record cannot be written");
    index += k.keyword + "\r\n";
    keywordRecords += *bytes;
  }
  files[bank::kKeywordIndexFile] = index;
  files[bank::kKeywordFile] = keywordRecords;

  std::string examFile;
  for (std::size_t i = 0; i < exam.labels.size(); ++i)
    examFile += bank::ExamLine(resolve("exam list", exam.lines[i], exam.labels[i]));
  // Stored even when the exam is empty, so the result has an entry for each bank file.
  files[bank::kExamFile] = examFile;
  return files;
}

BankFiles BuildBank(std::string_view topicList, std::string_view keywordList, std::string_view examList,
                    const std::function<std::string(const std::string&)>& readFile) {
  std::vector<TopicSource> topics;
  try {
    topics = ParseTopicList(topicList);
  } catch (const SourceError& e) {
    throw BankSourceError("topic list", e.line, e.what());
  }
  std::vector<std::vector<LabelledRecord>> records;
  for (const TopicSource& t : topics) {
    try {
      // The read happens inside the try, so a SourceError thrown by readFile is also reported
      // under this file's name; exceptions of other kinds pass through unchanged.
      records.push_back(ReadQuestionSource(readFile(t.file)));
    } catch (const SourceError& e) {
      throw BankSourceError(t.file, e.line, e.what());
    }
  }
  std::vector<KeywordSource> keywords;
  try {
    keywords = ParseKeywordList(keywordList);
  } catch (const SourceError& e) {
    throw BankSourceError("keyword list", e.line, e.what());
  }
  ExamSource exam;
  try {
    exam = ParseExamSource(examList);
  } catch (const SourceError& e) {
    throw BankSourceError("exam list", e.line, e.what());
  }
  // Stands outside the try blocks because its errors already name their source.
  return BuildBankFrom(topics, records, keywords, exam);
}

}  // namespace installtools
