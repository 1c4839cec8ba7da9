#include "exchange/giftimport.h"

#include <algorithm>
#include <map>
#include <optional>

#include "bank/bankwriter.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "bank/textitem.h"
#include "exchange/bankexport.h"
#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"

namespace exchange {

namespace {

constexpr const char* kNoCategoryTitle = "Ohne Kategorie";
constexpr std::size_t kDefaultAnswerLength = 10;

// UTF-8 to CP437; a tab becomes a blank; characters without a CP437 form
// become "?" and are listed in missing.
std::string ToCp437(std::string_view utf8, std::string& missing) {
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t start = pos;
    char32_t cp = services::DecodeUtf8(utf8, pos);
    if (cp == U'\t') cp = U' ';
    int c = services::UnicodeToCp437(cp);
    if (c < 0) {
      std::string ch(utf8.substr(start, pos - start));
      if (missing.find(ch) == std::string::npos) missing += ch;
      c = '?';
    }
    out += static_cast<char>(c);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t nl = text.find('\n', pos);
    lines.emplace_back(text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// The title of a category path: its last part ("$course$/top/Physik" ->
// "Physik"); "//" is a "/" inside a part.
std::string CategoryTitle(std::string_view path) {
  std::string part;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '/') {
      if (i + 1 < path.size() && path[i + 1] == '/') {
        part += '/';
        ++i;
      } else {
        part.clear();
      }
      continue;
    }
    part += path[i];
  }
  if (part == "top" || part.rfind("$", 0) == 0) part.clear();
  return part;
}

bool SmallNumberText(const std::string& s, int width) {
  return !s.empty() && static_cast<int>(s.size()) <= width && s.find_first_not_of("0123456789.") == std::string::npos;
}

// One question of the plan, or the reason it is refused.
struct Built {
  bool ok = false;
  std::string refusal;
  bank::BankRecord record;
  std::vector<std::string> notes;
};

Built Refused(std::string why) {
  Built b;
  b.refusal = std::move(why);
  return b;
}

// Wrapped lines of a text for a field of width, at most maxLines.
bool FitText(std::string_view cp437, std::size_t width, std::size_t maxLines, std::vector<std::string>& lines,
             std::string& why, const char* what) {
  lines.clear();
  for (const std::string& line : SplitLines(cp437))
    if (!WrapLine(line, width, 0, lines)) {
      why = std::string(what) + ": ein Wort ist länger als " + std::to_string(width) + " Zeichen";
      return false;
    }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() > maxLines) {
    why = std::string(what) + ": " + std::to_string(lines.size()) + " Zeilen, die Fragenbank hat Platz für " +
          std::to_string(maxLines);
    return false;
  }
  return true;
}

Built Build(const GiftQuestion& q) {
  Built b;
  std::string missing;
  std::vector<std::string> text, help;
  std::string why;
  if (!FitText(ToCp437(q.text, missing), bank::kTextLineWidth, bank::kTextLineCount, text, why, "Fragetext"))
    return Refused(why);
  if (!FitText(ToCp437(q.generalFeedback, missing), bank::kHelpLineWidth, bank::kHelpLineCount, help, why,
               "Erläuterung"))
    return Refused(why);

  std::vector<std::string> choices;
  int right = 0;
  if (q.kind == GiftQuestion::kChoice) {
    for (const std::string& c : q.choices) choices.push_back(ToCp437(c, missing));
    right = q.rightChoice;
  } else if (q.kind == GiftQuestion::kTrueFalse) {
    choices = {"Richtig", "Falsch"};
    right = q.truth ? 1 : 2;
  }
  const bool choice = !choices.empty();
  const GiftParameters* p = q.parameters ? &*q.parameters : nullptr;
  std::string solution, answerLength, highestChoice;
  std::vector<std::string> lines = text;
  if (choice) {
    if (choices.size() > 9)
      return Refused(std::to_string(choices.size()) + " Antworten, eine Auswahlfrage hat höchstens 9");
    if (!lines.empty()) lines.emplace_back();
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (choices[i].find_first_not_of(' ') == std::string::npos)
        return Refused("Antwort " + std::to_string(i + 1) + " ist leer");
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (!WrapLine(ChoiceLine(static_cast<int>(i) + 1, choices[i]), bank::kTextLineWidth, kChoiceIndent, lines))
        return Refused("Antwort " + std::to_string(i + 1) + ": ein Wort ist länger als die Zeile");
    if (lines.size() > static_cast<std::size_t>(bank::kTextLineCount))
      return Refused("Fragetext mit Antworten: " + std::to_string(lines.size()) +
                     " Zeilen, die Fragenbank hat Platz für " + std::to_string(bank::kTextLineCount));
    solution = std::to_string(right);
    answerLength = "1";
    highestChoice = std::to_string(choices.size());
    if (p && p->answerLength.size() <= 2 && bank::IntegerValue(p->answerLength) <= 1 &&
        p->highestChoice == highestChoice)
      answerLength = p->answerLength;
  } else {
    solution = q.kind == GiftQuestion::kNumerical ? q.answer : ToCp437(q.answer, missing);
    if (q.kind == GiftQuestion::kNumerical) std::replace(solution.begin(), solution.end(), '.', ',');
    if (solution.find_first_not_of(' ') == std::string::npos) return Refused("leere Lösung");
    if (static_cast<int>(solution.size()) > bank::kSolutionWidth)
      return Refused("Lösung mit " + std::to_string(solution.size()) + " Zeichen, das Feld hat " +
                     std::to_string(bank::kSolutionWidth));
    answerLength = std::to_string(std::clamp<std::size_t>(solution.size(), kDefaultAnswerLength, bank::kSolutionWidth));
    highestChoice = "1";
    if (p && SmallNumberText(p->answerLength, 2) && SmallNumberText(p->highestChoice, 2)) {
      // A one-digit answer (a choice question whose choices were not
      // recognisable) keeps its text and parameters as they were.
      const bool oneDigit = bank::IntegerValue(p->answerLength) <= 1;
      if (!oneDigit || (solution.size() == 1 && solution[0] >= '1' && solution[0] <= '9')) {
        answerLength = p->answerLength;
        highestChoice = p->highestChoice;
      }
    }
  }
  std::string questionLines = std::to_string(std::max<std::size_t>(1, text.size()));
  if (p && SmallNumberText(p->questionLines, 2)) questionLines = p->questionLines;
  int points = p ? p->points : 1;
  if (points > 99) return Refused(std::to_string(points) + " Punkte, das Feld hat Platz für 99");

  b.record = bank::BlankBankRecord();
  for (std::size_t k = 0; k < lines.size(); ++k)
    b.record.question.textLines[k] = bank::FitField(lines[k], bank::kTextLineWidth);
  b.record.question.questionLines = bank::FitField(questionLines, bank::kQuestionLinesWidth);
  b.record.question.answerLength = bank::FitField(answerLength, bank::kAnswerLengthWidth);
  b.record.question.highestChoice = bank::FitField(highestChoice, bank::kHighestChoiceWidth);
  b.record.question.solution = bank::FitField(solution, bank::kSolutionWidth);
  b.record.question.points = bank::FitField(points == 1 ? "" : std::to_string(points), bank::kPointsWidth);
  for (std::size_t k = 0; k < help.size(); ++k)
    b.record.help.helpLines[k] = bank::FitField(help[k], bank::kHelpLineWidth);
  if (!missing.empty()) b.notes.push_back("Zeichen ohne Form in Codepage 437 durch \"?\" ersetzt: " + missing);
  if (q.answerFeedbackDropped) b.notes.push_back("Rückmeldungen zu einzelnen Antworten nicht übernommen");
  b.ok = true;
  return b;
}

std::string Where(const GiftQuestion& q) {
  std::string s = "Zeile " + std::to_string(q.line);
  if (!q.name.empty()) s += " (" + q.name + ")";
  return s + ": ";
}

}  // namespace

bool WrapLine(std::string_view line, std::size_t width, std::size_t indent, std::vector<std::string>& out) {
  std::string rest(line);
  while (rest.size() > width) {
    std::size_t cut = rest.rfind(' ', width);
    std::size_t firstText = rest.find_first_not_of(' ');
    if (cut == std::string::npos || cut < firstText) return false;
    std::size_t end = cut;
    while (end > 0 && rest[end - 1] == ' ') --end;
    out.push_back(rest.substr(0, end));
    std::size_t next = rest.find_first_not_of(' ', cut);
    rest = std::string(indent, ' ') + (next == std::string::npos ? std::string() : rest.substr(next));
  }
  out.push_back(rest);
  return true;
}

ImportPlan PlanImport(const std::vector<GiftQuestion>& questions) {
  ImportPlan plan;
  // Topics in the order their categories first appear; the questions of a
  // topic must lie together in the bank.
  std::vector<std::string> order;
  std::map<std::string, std::vector<bank::BankRecord>> byTopic;
  std::map<std::string, int> firstLine;
  for (const GiftQuestion& q : questions) {
    if (q.kind == GiftQuestion::kOther) {
      ++plan.skipped;
      plan.report.push_back(Where(q) + "übersprungen - " + q.otherKind);
      continue;
    }
    Built b = Build(q);
    if (!b.ok) {
      ++plan.refused;
      plan.report.push_back(Where(q) + "abgelehnt - " + b.refusal);
      continue;
    }
    for (const std::string& note : b.notes) plan.report.push_back(Where(q) + note);
    std::string missing;
    std::string title = ToCp437(CategoryTitle(q.category), missing);
    if (title.empty()) title = kNoCategoryTitle;
    if (!byTopic.count(title)) {
      order.push_back(title);
      firstLine[title] = q.line;
    }
    byTopic[title].push_back(std::move(b.record));
  }
  for (const std::string& title : order) {
    std::optional<std::string> line = bank::TopicLine(1, 1, title);
    if (static_cast<int>(title.size()) > bank::kTopicTitleWidth || !line) {
      ++plan.refused;
      plan.report.push_back("Zeile " + std::to_string(firstLine[title]) + ": abgelehnt - Kategorie \"" + Utf8(title) +
                            "\" passt nicht in die Themenliste (höchstens " + std::to_string(bank::kTopicTitleWidth) +
                            " Zeichen)");
      continue;
    }
    auto& records = byTopic[title];
    plan.topics.push_back({title, static_cast<int>(records.size())});
    for (auto& r : records) plan.records.push_back(std::move(r));
  }
  return plan;
}

bool ImportGift(std::string_view utf8, std::vector<std::string>& report) {
  ImportPlan plan = PlanImport(ParseGift(utf8));
  report = plan.report;
  auto refuse = [&](const std::string& why) {
    report.push_back(why);
    report.push_back("Die Fragenbank bleibt unverändert.");
    return false;
  };
  if (plan.refused > 0) return refuse(std::to_string(plan.refused) + " Fragen oder Kategorien abgelehnt.");
  if (plan.records.empty()) return refuse("Keine Frage zu übernehmen.");

  const bool hadBank = services::FileExists(bank::kQuestionFile) || services::FileExists(bank::kHelpFile);
  // A bank file that is there but cannot be read must not be taken for an
  // empty one: the new bank would lose its questions.
  std::string questions, help, topics;
  for (auto [name, content] : {std::pair{bank::kQuestionFile, &questions}, std::pair{bank::kHelpFile, &help},
                               std::pair{bank::kTopicFile, &topics}}) {
    if (!services::FileExists(name)) continue;
    std::optional<std::string> read = services::ReadWholeFile(name);
    if (!read)
      return refuse(std::string(name) + " ist nicht lesbar: " + services::ErrorText(services::LastErrorCode()));
    *content = std::move(*read);
  }
  // Readers stop at a Ctrl-Z: the new topics go before it, where they are seen.
  topics = std::string(bank::BeforeEndOfFile(topics));
  const std::size_t count = questions.size() / bank::kQuestionRecordSize;
  // A trailing partial record is not a question; the explanations stay
  // parallel to the questions, record for record.
  questions.resize(count * bank::kQuestionRecordSize);
  if (help.size() > count * bank::kHelpRecordSize) {
    report.push_back("HELP.DAX: Erläuterungen über Frage " + std::to_string(count) + " hinaus nicht übernommen");
    help.resize(count * bank::kHelpRecordSize);
  }
  while (help.size() < count * bank::kHelpRecordSize) help += bank::HelpBytes(bank::BlankHelp());
  if (count + plan.records.size() > static_cast<std::size_t>(bank::kMaxImportedRecords))
    return refuse("Mehr als " + std::to_string(bank::kMaxImportedRecords) +
                  " Fragen - die Themenliste fasst sie nicht.");
  const int topicLines = topics.empty() ? 0 : bank::TopicLineCount(topics);
  if (topicLines + static_cast<int>(plan.topics.size()) > bank::kMaxTopics)
    return refuse("Die Themenliste hat " + std::to_string(topicLines) + " Themenbereiche; " +
                  std::to_string(plan.topics.size()) + " neue passen nicht zu den höchstens " +
                  std::to_string(bank::kMaxTopics) + ".");

  for (const bank::BankRecord& r : plan.records) {
    questions += bank::QuestionBytes(r.question);
    help += bank::HelpBytes(r.help);
  }
  if (!topics.empty() && topics.back() != '\n') topics += "\r\n";
  int first = static_cast<int>(count) + 1;
  for (const ImportPlan::Topic& t : plan.topics) {
    topics += *bank::TopicLine(first + t.questions - 1, first, t.title) + "\r\n";
    report.push_back("Themenbereich \"" + Utf8(t.title) + "\": Fragen " + std::to_string(first) + " bis " +
                     std::to_string(first + t.questions - 1));
    first += t.questions;
  }
  // In place as wandler puts its import: each file whole under the
  // import's names, then one swap of FRAGEN.DAX, HELP.DAX and THEMEN.DAX
  // that keeps FRAGEN.ALT / HELP.ALT.
  try {
    bank::RequireWritableBank();
  } catch (const services::FileError& e) {
    return refuse("Die Fragenbank darf nicht ersetzt werden: " + services::ErrorText(e.code));
  }
  const std::vector<bank::SwapFile> files =
      bank::BankSwapFiles(bank::kImportQuestionFile, bank::kImportHelpFile, bank::kImportTopicFile);
  bank::RemoveNewBankFiles(files);
  switch (bank::WriteAndSwapBank(files, {questions, help, topics})) {
    case bank::SwapResult::kDone:
      break;
    case bank::SwapResult::kUnchanged:
      return refuse("Die neue Fragenbank konnte nicht geschrieben werden: " +
                    services::ErrorText(services::LastErrorCode()));
    case bank::SwapResult::kUnfinished:
      report.push_back("Die neue Fragenbank ist noch nicht ganz eingesetzt (" +
                       services::ErrorText(services::LastErrorCode()) +
                       "); der nächste Programmstart setzt sie fertig ein.");
      return true;
  }
  report.push_back(std::to_string(plan.records.size()) + " Fragen übernommen, " + std::to_string(plan.skipped) +
                   " übersprungen." + (hadBank ? " Die bisherige Fragenbank ist FRAGEN.ALT / HELP.ALT." : ""));
  return true;
}

}  // namespace exchange
