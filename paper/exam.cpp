#include "paper/exam.h"

#include <algorithm>
#include <set>

#include "bank/numbers.h"
#include "bank/questiontext.h"
#include "services/strings.h"

namespace paper {

namespace {

void DropTrailingEmpty(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

// The choice lines 1) .. highest) in order, each with the lines indented
// under it that carry its text on; empty lines between choices belong to
// none.  False (nothing split) when the text has no such run of choices.
bool SplitChoices(const std::vector<std::string>& lines, int highest, PaperQuestion& q) {
  std::vector<std::string> before, after;
  std::vector<Choice> choices;
  bool inChoice = false;
  for (const std::string& line : lines) {
    int n = 0;
    std::string text;
    if (after.empty() && bank::ParseChoiceLine(line, n, text)) {
      if (n != static_cast<int>(choices.size()) + 1) return false;
      choices.push_back({n, n, {text}});
      inChoice = true;
      continue;
    }
    const std::size_t indent = line.find_first_not_of(' ');
    if (inChoice && indent != std::string::npos && indent >= static_cast<std::size_t>(bank::kChoiceIndent)) {
      choices.back().lines.push_back(line.substr(indent));
      continue;
    }
    inChoice = false;
    if (choices.empty())
      before.push_back(line);
    else if (!line.empty() || !after.empty())
      after.push_back(line);
  }
  if (static_cast<int>(choices.size()) != highest) return false;
  DropTrailingEmpty(before);
  DropTrailingEmpty(after);
  q.text = std::move(before);
  q.after = std::move(after);
  q.choices = std::move(choices);
  return true;
}

// A small generator of our own (splitmix64), so that a version's order is
// the same on every machine and with every library.
struct Draw {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 .. n - 1; the bias of the modulo is far below anything a class sees.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }
  template <class T>
  void Shuffle(std::vector<T>& v) {
    for (std::size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[Below(i)]);
  }
};

// The seed of a version: the exam's numbers in order, the letter and the
// attempt (FNV-1a).
std::uint64_t SeedOf(const PaperExam& exam, char letter, int attempt) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  auto mix = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001B3ull;
    }
  };
  for (const PaperQuestion& q : exam.questions) mix(static_cast<std::uint64_t>(q.number));
  mix(static_cast<unsigned char>(letter));
  mix(static_cast<std::uint64_t>(attempt));
  return h;
}

// What tells two versions apart: the bank numbers in order and each
// question's choices by their first line.
std::vector<std::string> OrderOf(const PaperExam& exam) {
  std::vector<std::string> order;
  for (const PaperQuestion& q : exam.questions) {
    std::string key = std::to_string(q.number);
    for (const Choice& c : q.choices) key += "|" + std::to_string(c.inBank);
    order.push_back(key);
  }
  return order;
}

PaperExam DrawVersion(const PaperExam& exam, char letter, int attempt) {
  PaperExam v = exam;
  v.version = letter;
  Draw draw{SeedOf(exam, letter, attempt)};
  draw.Shuffle(v.questions);
  for (PaperQuestion& q : v.questions) {
    if (q.choices.empty()) continue;
    // The exam drawn from has the bank's order: its right choice is the
    // one of that number in the bank.
    const int right = q.rightChoice;
    draw.Shuffle(q.choices);
    for (std::size_t i = 0; i < q.choices.size(); ++i) {
      q.choices[i].number = static_cast<int>(i) + 1;
      if (q.choices[i].inBank == right) q.rightChoice = q.choices[i].number;
    }
  }
  return v;
}

}  // namespace

PaperQuestion PaperQuestionOf(int number, const bank::QuestionRecord& record,
                              const std::vector<bank::PictureEntry>& pictures) {
  PaperQuestion q;
  q.number = number;
  std::vector<std::string> lines;
  for (const std::string& line : record.textLines) lines.push_back(services::WithoutTrailingBlanks(line));
  DropTrailingEmpty(lines);
  q.picture = bank::NamedPicture(lines, pictures);
  q.text = lines;
  const bank::PreparedQuestion prepared = bank::PrepareQuestion(record);
  q.points = prepared.points;
  q.solution = services::WithoutSurroundingBlanks(record.solution);
  q.highestChoice = prepared.highestChoice;
  q.answerLength = std::max<int>(1, prepared.answerLength);
  const std::string& digit = prepared.solution;
  if (prepared.answerLength <= 1 && !prepared.decimalSeparator && digit.size() == 1 && digit[0] >= '1' &&
      digit[0] <= '9') {
    q.choiceQuestion = true;
    q.rightChoice = digit[0] - '0';
    if (q.rightChoice <= q.highestChoice) SplitChoices(lines, q.highestChoice, q);
  }
  return q;
}

PaperExam ReadPaperExam(const std::vector<std::int16_t>& numbers, const bank::HeldBank& bank,
                        const std::vector<bank::PictureEntry>& pictures) {
  PaperExam exam;
  for (std::int16_t n : numbers) exam.questions.push_back(PaperQuestionOf(n, bank.ReadQuestion(n), pictures));
  return exam;
}

std::vector<PaperExam> DrawVersions(const PaperExam& exam, int count) {
  std::vector<PaperExam> versions;
  std::set<std::vector<std::string>> seen;
  for (int i = 0; i < count; ++i) {
    const char letter = static_cast<char>('A' + i);
    // A few more draws where one repeats an earlier version; a tiny exam
    // may have fewer orders than versions, and then one repeats.
    PaperExam v = DrawVersion(exam, letter, 0);
    for (int attempt = 1; attempt < 20 && seen.count(OrderOf(v)); ++attempt) v = DrawVersion(exam, letter, attempt);
    seen.insert(OrderOf(v));
    versions.push_back(std::move(v));
  }
  return versions;
}

std::string KeyAnswer(const PaperQuestion& q) {
  if (!q.choiceQuestion) return q.solution;
  std::string out = std::to_string(q.rightChoice) + ")";
  if (!q.choices.empty())
    for (const std::string& line : q.choices[static_cast<std::size_t>(q.rightChoice - 1)].lines) out += " " + line;
  return out;
}

int TotalPoints(const PaperExam& exam) {
  int total = 0;
  for (const PaperQuestion& q : exam.questions) total += q.points;
  return total;
}

}  // namespace paper
