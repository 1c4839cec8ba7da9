#include "exchange/bankexport.h"

#include <algorithm>
#include <optional>

#include "bank/numbers.h"
#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"

namespace exchange {

namespace {

constexpr std::size_t kNameWordsWidth = 40;

std::string WithoutTrailingBlanks(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && s[end - 1] == ' ') --end;
  return std::string(s.substr(0, end));
}

bool IsWordChar(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80 || c == '_';
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// True when the text holds word as a whole word, without regard to case.
bool NamesWord(const std::vector<std::string>& lines, std::string_view word) {
  if (word.empty()) return false;
  for (const std::string& line : lines) {
    for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
      if (at > 0 && IsWordChar(static_cast<unsigned char>(line[at - 1]))) continue;
      std::size_t end = at + word.size();
      if (end < line.size() && IsWordChar(static_cast<unsigned char>(line[end]))) continue;
      bool same = true;
      for (std::size_t i = 0; i < word.size() && same; ++i) same = Upper(line[at + i]) == Upper(word[i]);
      if (same) return true;
    }
  }
  return false;
}

// "0002 Durch einen Verbraucher fließt bei": the number and the words of
// the first text line that fit into 40 characters.
std::string QuestionName(int number, const std::vector<std::string>& text) {
  std::string digits = std::to_string(number);
  std::string name = std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
  std::string first;
  for (const std::string& line : text)
    if (line.find_first_not_of(' ') != std::string::npos) {
      first = line;
      break;
    }
  std::string words;
  std::size_t pos = 0;
  while (pos < first.size()) {
    std::size_t start = first.find_first_not_of(' ', pos);
    if (start == std::string::npos) break;
    std::size_t end = first.find(' ', start);
    if (end == std::string::npos) end = first.size();
    std::string_view word(first.data() + start, end - start);
    if (!words.empty() && words.size() + 1 + word.size() > kNameWordsWidth) break;
    if (words.empty() && word.size() > kNameWordsWidth) word = word.substr(0, kNameWordsWidth);
    if (!words.empty()) words += ' ';
    words += word;
    pos = end;
  }
  return words.empty() ? name : name + " " + words;
}

// The choice lines of a choice question's text, when they are recognisable:
// lines 1) .. n) in order with n the number of choices, nothing but empty
// lines between them.  The other lines (before and after the choices) are
// the question's text.
bool SplitChoices(const std::vector<std::string>& lines, int highestChoice, std::vector<std::string>& text,
                  std::vector<std::string>& choices) {
  text.clear();
  choices.clear();
  int expected = 1;
  bool afterChoices = false, inChoice = false;
  for (const std::string& line : lines) {
    int n = 0;
    std::string choice;
    if (ParseChoiceLine(line, n, choice)) {
      if (afterChoices || n != expected) return false;
      choices.push_back(choice);
      ++expected;
      inChoice = true;
      continue;
    }
    // A choice too long for one line goes on in the lines below it,
    // indented under its text (as the import wraps it).
    const std::size_t indent = line.find_first_not_of(' ');
    if (inChoice && indent != std::string::npos && indent >= static_cast<std::size_t>(kChoiceIndent)) {
      choices.back() += " " + line.substr(indent);
      continue;
    }
    inChoice = false;
    if (!choices.empty() && line.empty()) continue;
    if (!choices.empty()) afterChoices = true;
    text.push_back(line);
  }
  text = TrimmedLines(text);
  return !choices.empty() && static_cast<int>(choices.size()) == highestChoice;
}

std::string NoteFor(int number, std::string_view what) {
  return "Frage " + std::to_string(number) + ": " + std::string(what);
}

}  // namespace

std::string NumberOfSolution(std::string_view solution) {
  std::string s = services::RemoveBlanks(solution);
  std::size_t i = 0;
  std::string out;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
  bool digits = false, point = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits = true;
      out += c;
    } else if ((c == ',' || c == '.') && !point) {
      point = true;
      out += '.';
    } else {
      return {};
    }
  }
  return digits ? out : std::string();
}

std::vector<std::string> TrimmedLines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(WithoutTrailingBlanks(line));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

ExportQuestion MakeExportQuestion(int number, const bank::QuestionRecord& question, const bank::HelpRecord& help,
                                  const std::vector<bank::PictureEntry>& pictures, std::vector<std::string>& notes) {
  ExportQuestion q;
  q.number = number;
  const std::vector<std::string> lines =
      TrimmedLines(std::vector<std::string>(question.textLines.begin(), question.textLines.end()));
  q.name = QuestionName(number, lines);
  q.points = bank::QuestionPoints(question.points);
  q.explanation = TrimmedLines(std::vector<std::string>(help.helpLines.begin(), help.helpLines.end()));
  q.questionLines = services::RemoveBlanks(question.questionLines);
  q.answerLength = services::RemoveBlanks(question.answerLength);
  q.highestChoice = services::RemoveBlanks(question.highestChoice);
  const bank::PreparedQuestion prepared = bank::PrepareQuestion(question);
  q.text = lines;
  if (prepared.answerLength <= 1 && !prepared.decimalSeparator) {
    const std::string& digit = prepared.solution;
    const bool oneDigit = digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9';
    std::vector<std::string> text, choices;
    if (oneDigit && digit[0] - '0' <= prepared.highestChoice &&
        SplitChoices(lines, prepared.highestChoice, text, choices)) {
      q.kind = QuestionKind::kChoice;
      q.text = text;
      q.choices = choices;
      q.rightChoice = digit[0] - '0';
    } else {
      q.kind = QuestionKind::kShortAnswer;
      q.answer = digit;
      notes.push_back(NoteFor(number, "keine erkennbaren Auswahlzeilen 1) ... " +
                                          std::to_string(prepared.highestChoice) +
                                          ") - als Kurzantwort mit der Lösung \"" + Utf8(digit) + "\" ausgegeben"));
    }
  } else if (std::string n = NumberOfSolution(question.solution); !n.empty()) {
    q.kind = QuestionKind::kNumerical;
    q.answer = n;
  } else {
    q.kind = QuestionKind::kShortAnswer;
    q.answer = services::RemoveBlanks(question.solution);
  }
  for (const bank::PictureEntry& p : pictures)
    if (!p.pictureName.empty() && NamesWord(lines, p.pictureName)) {
      q.picture = p.pictureName;
      break;
    }
  return q;
}

std::string CategoryPath(std::string_view cp437Title) {
  std::string path = "$course$/top/";
  for (char c : Utf8(cp437Title)) {
    if (c == '/') path += '/';
    path += c;
  }
  return path;
}

std::string WildcardEscaped(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '*') out += '\\';
    out += c;
  }
  return out;
}

ExportBank ReadBankForExport() {
  ExportBank out;
  std::optional<std::string> questions = services::ReadWholeFile(bank::kQuestionFile);
  if (!questions) throw services::FileError{services::LastErrorCode()};
  std::string help;
  if (services::FileExists(bank::kHelpFile)) {
    std::optional<std::string> read = services::ReadWholeFile(bank::kHelpFile);
    if (!read) throw services::FileError{services::LastErrorCode()};
    help = std::move(*read);
  }
  const int count = bank::RecordCount(static_cast<std::int64_t>(questions->size()), bank::kQuestionRecordSize);
  std::vector<bank::TopicEntry> topics;
  if (services::FileExists(bank::kTopicFile)) topics = bank::ReadTopics();
  std::vector<bank::PictureEntry> pictures;
  if (services::FileExists(bank::kPictureFile)) pictures = bank::ReadPictures();

  // Record n at index n; a record the trainer cannot ask (no solution, or
  // parameter 1, 2 or 3 zero) is left out, and the trainer stops at it
  // with a message too.
  std::vector<bank::QuestionRecord> records(static_cast<std::size_t>(count) + 1);
  std::vector<bool> usable(static_cast<std::size_t>(count) + 1, false);
  for (int n = 1; n <= count; ++n) {
    const auto at = static_cast<std::size_t>(n);
    records[at] = bank::QuestionFromBytes(
        std::string_view(*questions).substr((at - 1) * bank::kQuestionRecordSize, bank::kQuestionRecordSize));
    usable[at] = bank::PrepareQuestion(records[at]).usable;
    if (!usable[at])
      out.notes.push_back(NoteFor(n, "unvollständig (Lösung leer oder Parameter 1 bis 3 null) - nicht ausgegeben"));
  }
  auto question = [&](int n) {
    const std::size_t h = static_cast<std::size_t>(n - 1) * bank::kHelpRecordSize;
    const auto e = h < help.size() ? bank::HelpFromBytes(std::string_view(help).substr(h, bank::kHelpRecordSize))
                                   : bank::BlankHelp();
    return MakeExportQuestion(n, records[static_cast<std::size_t>(n)], e, pictures, out.notes);
  };

  std::vector<bool> placed(static_cast<std::size_t>(count) + 1, false);
  for (const bank::TopicEntry& t : topics) {
    ExportTopic topic{t.topicTitle, {}};
    for (int n = std::max<int>(1, t.firstQuestion); n <= t.lastQuestion && n <= count; ++n) {
      placed[static_cast<std::size_t>(n)] = true;
      if (usable[static_cast<std::size_t>(n)]) topic.questions.push_back(question(n));
    }
    if (t.lastQuestion > count)
      out.notes.push_back("Themenbereich \"" + Utf8(t.topicTitle) + "\": Fragen über " + std::to_string(count) +
                          " hinaus gibt es nicht");
    if (!topic.questions.empty()) out.topics.push_back(std::move(topic));
  }
  ExportTopic rest{kNoTopicTitle, {}};
  for (int n = 1; n <= count; ++n)
    if (!placed[static_cast<std::size_t>(n)] && usable[static_cast<std::size_t>(n)])
      rest.questions.push_back(question(n));
  if (!rest.questions.empty()) {
    out.notes.push_back(std::to_string(rest.questions.size()) + " Fragen ohne Themenbereich stehen unter \"" +
                        kNoTopicTitle + "\"");
    out.topics.push_back(std::move(rest));
  }
  return out;
}

}  // namespace exchange
