#include "exchange/bankexport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "bank/numbers.h"
#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"

namespace exchange {

namespace {

// Limits the words alone. With a four-digit number and the blank after it a name reaches 45
// characters.
constexpr std::size_t kNameWordsWidth = 40;

bool HasPictureKey(std::string_view line) {
  for (std::size_t at = 0; at + 8 <= line.size(); ++at)
    if (bank::WordAt(line, at, "Taste") && line.substr(at + 5, 3) == " F3") return true;
  return false;
}

// "0002 Durch einen Verbraucher fließt bei": the number and the words of
// the first text line that fit into 40 characters.
void QuestionName(int number, const std::vector<std::string>& text, std::string& name) {
  const std::string digits = std::to_string(number);
  name.assign(digits.size() < 4 ? 4 - digits.size() : 0, '0');
  name += digits;
  std::string_view first;
  for (const std::string& line : text)
    if (line.find_first_not_of(' ') != std::string::npos) {
      first = line;
      break;
    }
  const std::size_t start = name.size() + 1;  // the words follow a blank
  std::size_t pos = 0;
  while (pos < first.size()) {
    std::size_t from = first.find_first_not_of(' ', pos);
    if (from == std::string_view::npos) break;
    std::size_t end = first.find(' ', from);
    if (end == std::string_view::npos) end = first.size();
    std::string_view word = first.substr(from, end - from);
    const std::size_t words = name.size() < start ? 0 : name.size() - start;
    if (words > 0 && words + 1 + word.size() > kNameWordsWidth) break;
    if (words == 0 && word.size() > kNameWordsWidth) word = word.substr(0, kNameWordsWidth);
    name += ' ';
    name += word;
    pos = end;
  }
}

// The choice lines of a choice question's text, when they are recognisable:
// lines 1) .. n) in order with n the number of choices, nothing but empty
// lines between them.  The other lines (before and after the choices) are
// the question's text.
// Puts s as element n of v (reusing what v holds there) and counts it.
void Put(std::vector<std::string>& v, std::size_t& n, std::string_view s) {
  if (n < v.size())
    v[n].assign(s);
  else
    v.emplace_back(s);
  ++n;
}

bool SplitChoices(const std::vector<std::string>& lines, int highestChoice, std::vector<std::string>& text,
                  std::vector<std::string>& choices) {
  std::size_t texts = 0, count = 0;
  int expected = 1;
  bool afterChoices = false, inChoice = false, ok = true;
  std::string choice;
  for (const std::string& line : lines) {
    int n = 0;
    if (ParseChoiceLine(line, n, choice)) {
      if (afterChoices || n != expected) {
        ok = false;
        break;
      }
      Put(choices, count, choice);
      ++expected;
      inChoice = true;
      continue;
    }
    // A choice too long for one line goes on in the lines below it,
    // indented under its text (as the import wraps it).
    const std::size_t indent = line.find_first_not_of(' ');
    if (inChoice && indent != std::string::npos && indent >= static_cast<std::size_t>(kChoiceIndent)) {
      choices[count - 1].append(1, ' ').append(line, indent);
      continue;
    }
    inChoice = false;
    if (count > 0 && line.empty()) continue;
    if (count > 0) afterChoices = true;
    Put(text, texts, line);
  }
  // The lines come without trailing blanks: only empty lines at the end go.
  while (texts > 0 && text[texts - 1].empty()) --texts;
  text.resize(texts);
  choices.resize(count);
  return ok && count > 0 && static_cast<int>(count) == highestChoice;
}

// Up to bytes.size() bytes at offset: how many were read (fewer at the
// end of the file), or -1 with the error code set.
std::size_t ReadUpTo(int fd, std::string& bytes, std::size_t offset) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      services::SetErrorCode(services::CodeFromErrno(errno));
      return static_cast<std::size_t>(-1);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Exactly bytes.size() bytes at offset.
bool ReadAt(int fd, std::string& bytes, std::size_t offset) {
  const std::size_t got = ReadUpTo(fd, bytes, offset);
  if (got == bytes.size()) return true;
  if (got != static_cast<std::size_t>(-1)) services::SetErrorCode(services::kInputPastEnd);
  return false;
}

// The length of line without its trailing blanks, eight at a time.
std::size_t TextEnd(std::string_view line) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
  std::size_t end = line.size();
  for (std::uint64_t word = 0; end >= 8; end -= 8) {
    std::memcpy(&word, line.data() + end - 8, 8);
    if (word != kBlanks) break;
  }
  while (end > 0 && line[end - 1] == ' ') --end;
  return end;
}

// The parameters of the bytes put into question (its text lines stay as
// they are): what PrepareQuestion looks at.  One record serves every
// question of an export.
void TakeParameters(std::string_view questionBytes, bank::QuestionRecord& question) {
  std::size_t at = bank::kParameterOffset;
  std::string* parameters[5] = {&question.questionLines, &question.answerLength, &question.highestChoice,
                                &question.solution, &question.points};
  for (std::size_t p = 0; p < 5; ++p) {
    const auto width = static_cast<std::size_t>(bank::kParameterWidths[p]);
    parameters[p]->assign(width, ' ');
    if (at < questionBytes.size()) parameters[p]->replace(0, std::min(width, questionBytes.size() - at), questionBytes.substr(at, width));
    at += width;
  }
}

// The count lines of width of a record's bytes put into out (reusing its
// strings), without trailing blanks, trailing empty lines dropped.
void AssignLines(std::string_view bytes, int count, int width, std::vector<std::string>& out) {
  std::string_view lines[std::max(bank::kTextLineCount, bank::kHelpLineCount)];
  std::size_t used = 0;
  for (int k = 0; k < count; ++k) {
    const std::size_t from = static_cast<std::size_t>(k * width);
    const std::string_view line = from < bytes.size() ? bytes.substr(from, static_cast<std::size_t>(width)) : "";
    lines[k] = line.substr(0, TextEnd(line));
    if (!lines[k].empty()) used = static_cast<std::size_t>(k) + 1;
  }
  std::size_t n = 0;
  for (std::size_t k = 0; k < used; ++k) Put(out, n, lines[k]);
  out.resize(used);
}

std::string NoteFor(int number, std::string_view what) {
  return "Frage " + std::to_string(number) + ": " + std::string(what);
}

}  // namespace

// A second separator makes the text no number, so "1.234,5" gives an empty string, while "1 234,5"
// gives "1234.5". A sign is kept, and ",5" becomes ".5" without a leading zero. A sign or point
// without digits gives an empty string.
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
  for (const std::string& line : lines) out.push_back(services::WithoutTrailingBlanks(line));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

void MakeExportQuestion(int number, std::string_view questionBytes, std::string_view helpBytes,
                        const bank::QuestionRecord& question, const bank::PreparedQuestion& prepared,
                        const std::vector<bank::PictureEntry>& pictures, std::vector<std::string>& notes,
                        std::vector<std::string>& lines, ExportQuestion& q) {
  q.number = number;
  // The lines are cut from the bytes: a large export makes no record.
  AssignLines(questionBytes, bank::kTextLineCount, bank::kTextLineWidth, lines);
  QuestionName(number, lines, q.name);
  q.points = bank::QuestionPoints(question.points);
  AssignLines(helpBytes, bank::kHelpLineCount, bank::kHelpLineWidth, q.explanation);
  q.questionLines = services::RemoveBlanks(question.questionLines);
  q.answerLength = services::RemoveBlanks(question.answerLength);
  q.highestChoice = services::RemoveBlanks(question.highestChoice);
  q.rightChoice = 0;
  q.truth = false;
  q.answer.clear();
  q.picture.clear();
  bool choice = false;
  if (prepared.answerLength <= 1 && !prepared.decimalSeparator) {
    const std::string& digit = prepared.solution;
    const bool oneDigit = digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9';
    if (oneDigit && digit[0] - '0' <= prepared.highestChoice &&
        SplitChoices(lines, prepared.highestChoice, q.text, q.choices)) {
      q.kind = QuestionKind::kChoice;
      q.rightChoice = digit[0] - '0';
      choice = true;
      // The import's true/false questions, and those written like them.
      if (q.choices.size() == 2 && q.choices[0] == "Richtig" && q.choices[1] == "Falsch") {
        q.kind = QuestionKind::kTrueFalse;
        q.truth = q.rightChoice == 1;
      }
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
    const std::string& solution = question.solution;
    const std::size_t from = solution.find_first_not_of(' ');
    if (from != std::string::npos) q.answer = services::TrimRight(solution.substr(from));
  }
  q.picture = bank::NamedPicture(lines, pictures);
  if (!choice) {
    q.text.swap(lines);  // lines keeps the old strings for the next question
    q.choices.clear();
  }
}

std::string CategoryPath(std::string_view cp437Title) {
  std::string path = "$course$/top/";
  // The title is converted first; in UTF-8 a "/" byte is never part of a longer character, so
  // doubling by bytes cannot split one. "Strom/Spannung" ends in "Strom//Spannung".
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

std::vector<std::string> WithoutPictureKey(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (!HasPictureKey(line)) {
      out.push_back(line);
      continue;
    }
    const std::size_t key = line.find("Taste");
    const std::size_t open = line.rfind('(', key);
    const std::size_t close = line.find(')', key);
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string rest = services::WithoutTrailingBlanks(line.substr(0, open)) + line.substr(close + 1);
    if (rest.find_first_not_of(' ') != std::string::npos) out.push_back(services::WithoutTrailingBlanks(rest));
  }
  return TrimmedLines(out);
}

ExportReader::ExportReader() {
  auto open = [](const char* name) {
    const int fd = services::OpenForReading(name);
    if (fd < 0) throw services::FileError{services::LastErrorCode()};
    return fd;
  };
  questions_ = open(bank::kQuestionFile);
  try {
    if (services::FileExists(bank::kHelpFile)) help_ = open(bank::kHelpFile);
    struct stat st {};
    if (::fstat(questions_, &st) != 0) throw services::FileError{services::CodeFromErrno(errno)};
    count_ = bank::RecordCount(static_cast<std::int64_t>(st.st_size), bank::kQuestionRecordSize);
    if (services::FileExists(bank::kTopicFile)) topics_ = bank::ReadTopics();
    if (services::FileExists(bank::kPictureFile)) pictures_ = bank::ReadPictures();
  } catch (...) {
    if (help_ >= 0) ::close(help_);
    ::close(questions_);
    throw;
  }
  state_.assign(static_cast<std::size_t>(count_) + 1, kUnread);
}

ExportReader::~ExportReader() {
  if (help_ >= 0) ::close(help_);
  ::close(questions_);
}

bool ExportReader::Window(int n) {
  if (n >= first_ && n < first_ + loaded_) return true;
  // The records around n, read at once: topics are runs of records.
  first_ = n;
  loaded_ = std::min(kWindow, count_ - n + 1);
  questionBytes_.resize(static_cast<std::size_t>(loaded_) * bank::kQuestionRecordSize);
  helpBytes_.assign(static_cast<std::size_t>(loaded_) * bank::kHelpRecordSize, ' ');
  if (!ReadAt(questions_, questionBytes_, static_cast<std::size_t>(n - 1) * bank::kQuestionRecordSize)) {
    loaded_ = 0;
    return false;
  }
  // A help file shorter than the bank has blank explanations at its end.
  if (help_ >= 0 && ReadUpTo(help_, helpBytes_, static_cast<std::size_t>(n - 1) * bank::kHelpRecordSize) ==
                        static_cast<std::size_t>(-1)) {
    loaded_ = 0;
    return false;
  }
  return true;
}

bool ExportReader::Visit(const std::function<bool(const std::string& title)>& topic,
                         const std::function<bool(const ExportQuestion& q)>& question) {
  std::vector<bool> placed(static_cast<std::size_t>(count_) + 1, false);
  // Record n as the export sees it, or nothing when the trainer cannot ask
  // it (no solution, or parameter 1, 2 or 3 zero): it is left out, and the
  // trainer stops at it with a message too.
  auto take = [&](int n, bool& opened, const std::string& title) {
    if (state_[static_cast<std::size_t>(n)] == kUnusable) return true;
    if (!Window(n)) return false;
    const std::size_t k = static_cast<std::size_t>(n - first_);
    const std::string_view q = std::string_view(questionBytes_).substr(k * bank::kQuestionRecordSize,
                                                                       bank::kQuestionRecordSize);
    TakeParameters(q, parameters_);
    const bank::PreparedQuestion prepared = bank::PrepareQuestion(parameters_);
    if (!prepared.usable) {
      if (state_[static_cast<std::size_t>(n)] == kUnread)
        notes.push_back(NoteFor(n, "unvollständig (Lösung leer oder Parameter 1 bis 3 null) - nicht ausgegeben"));
      state_[static_cast<std::size_t>(n)] = kUnusable;
      return true;
    }
    state_[static_cast<std::size_t>(n)] = kUsable;
    if (!opened && !topic(title)) return false;
    opened = true;
    MakeExportQuestion(n, q, std::string_view(helpBytes_).substr(k * bank::kHelpRecordSize, bank::kHelpRecordSize),
                       parameters_, prepared, pictures_, notes, lines_, current_);
    return question(current_);
  };
  for (const bank::TopicEntry& t : topics_) {
    const int first = std::max<int>(1, t.firstQuestion), last = std::min<int>(t.lastQuestion, count_);
    bool opened = false;
    for (int n = first; n <= last; ++n) {
      placed[static_cast<std::size_t>(n)] = true;
      if (!take(n, opened, t.topicTitle)) return false;
    }
    if (t.lastQuestion > count_)
      notes.push_back("Themenbereich \"" + Utf8(t.topicTitle) + "\": Fragen über " + std::to_string(count_) +
                      " hinaus gibt es nicht");
  }
  bool opened = false;
  int rest = 0;
  for (int n = 1; n <= count_; ++n) {
    if (placed[static_cast<std::size_t>(n)]) continue;
    if (!take(n, opened, kNoTopicTitle)) return false;
    rest += state_[static_cast<std::size_t>(n)] == kUsable;
  }
  if (rest > 0)
    notes.push_back(std::to_string(rest) + " Fragen ohne Themenbereich stehen unter \"" + kNoTopicTitle + "\"");
  return true;
}

}  // namespace exchange
