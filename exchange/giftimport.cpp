/*
 * Turns the questions of a GIFT file into bank records and builds a new bank from the old records
 * and the new ones. ImportGift reads the file in pieces and feeds a GiftReader, whose callback
 * hands each question to BankImport::Add. Add settles the order of the choices, has Build lay out
 * the fields, and collects the bytes by topic in memory. Finish goes on to PutInPlace only when
 * nothing was refused and at least one question was taken. PutInPlace makes its checks, writes the
 * new files and swaps them in as its last act. Bank text is CP437, report lines are UTF-8.
 */
#include "exchange/giftimport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>

#include "bank/bankwriter.h"
#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "bank/textitem.h"
#include "exchange/bankexport.h"
#include "exchange/gift.h"
#include "exchange/sourcefile.h"
#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/strings.h"

namespace exchange {

namespace {

// Plain ASCII, so it serves as a CP437 title without conversion.
constexpr const char* kNoCategoryTitle = "Ohne Kategorie";
// The least width given to a free answer's field, so that the width does not betray a short
// solution's length.
constexpr std::size_t kDefaultAnswerLength = 10;

// UTF-8 to CP437; a tab becomes a blank; characters without a CP437 form
// become "?" and are listed in missing.
std::string ToCp437(std::string_view utf8, std::string& missing) {
  // Each character gives exactly one byte, so the size of the result is its width on the screen.
  // That is why texts are converted before they are wrapped or measured against a field. The loop
  // depends on DecodeUtf8 moving pos forward.
  std::string out;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    std::size_t start = pos;
    char32_t cp = services::DecodeUtf8(utf8, pos);
    if (cp == U'\t') cp = U' ';
    int c = services::UnicodeToCp437(cp);
    if (c < 0) {
      std::string ch(utf8.substr(start, pos - start));
      // Each character is listed once, however often it occurs; one missing string can gather the
      // finds of several calls.
      if (missing.find(ch) == std::string::npos) missing += ch;
      c = '?';
    }
    out += static_cast<char>(c);
  }
  return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  // An empty text has no lines, not one empty line. A text that ends in a line end does give a
  // last empty line: "a\n" becomes "a" and "".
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
      // A doubled slash is taken as a pair and i skips its second half, so "top/A//B" gives "A/B".
      // A single slash discards what was gathered, which leaves the last part.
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
  // A path that ends at the root names no category: "top" and parts that begin with "$", such as
  // "$course$", give an empty title, for which Add puts kNoCategoryTitle.
  if (part == "top" || part.rfind("$", 0) == 0) part.clear();
  return part;
}

// Accepts one to width characters, digits or dots. An empty string fails, so a missing parameter
// leaves the computed value in force.
bool SmallNumberText(const std::string& s, int width) {
  return !s.empty() && static_cast<int>(s.size()) <= width && s.find_first_not_of("0123456789.") == std::string::npos;
}

// One question of the plan, or the reason it is refused.
struct Built {
  // False until Build has run to its end; refusal is set by Refused, and record and notes count
  // only when ok is true.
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
  // Counted after the empty lines at the end are gone; empty lines inside the text still take up
  // room.
  if (lines.size() > maxLines) {
    why = std::string(what) + ": " + std::to_string(lines.size()) + " Zeilen, die Fragenbank hat Platz für " +
          std::to_string(maxLines);
    return false;
  }
  return true;
}

// Works in three steps: wrap text and explanation, settle solution and answer parameters by kind,
// then fill the fixed fields. The first thing that does not fit ends it with a refusal, so the
// fields are filled only from values already measured.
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
    // The order is fixed here and never drawn, since Add draws only for kChoice; the solution is
    // therefore 1 for true and 2 for false.
    choices = {"Richtig", "Falsch"};
    right = q.truth ? 1 : 2;
  }
  const bool choice = !choices.empty();
  const GiftParameters* p = q.parameters ? &*q.parameters : nullptr;
  std::string solution, answerLength, highestChoice;
  // lines becomes the whole question block with its choices, while text stays as it is because
  // questionLines further down counts the question's own lines alone.
  std::vector<std::string> lines = text;
  if (choice) {
    // The solution of a choice question is the number of the right choice, and nine keeps that
    // number to one digit.
    if (choices.size() > 9)
      return Refused(std::to_string(choices.size()) + " Antworten, eine Auswahlfrage hat höchstens 9");
    // An empty line parts text and choices and counts towards the limit: three text lines and four
    // choices of one line each need 3 + 1 + 4 = 8 lines.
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
    // The file's own form of the answer length is kept only if it still means at most one
    // character and its highest choice agrees with the choices counted here. Parameters that no
    // longer match, say after a choice was added by hand, give way to "1".
    if (p && p->answerLength.size() <= 2 && bank::IntegerValue(p->answerLength) <= 1 &&
        p->highestChoice == highestChoice)
      answerLength = p->answerLength;
  } else {
    solution = q.kind == GiftQuestion::kNumerical ? q.answer : ToCp437(q.answer, missing);
    // The bank holds numbers with a decimal comma: "3.14" becomes "3,14".
    if (q.kind == GiftQuestion::kNumerical) std::replace(solution.begin(), solution.end(), '.', ',');
    if (solution.find_first_not_of(' ') == std::string::npos) return Refused("leere Lösung");
    if (static_cast<int>(solution.size()) > bank::kSolutionWidth)
      return Refused("Lösung mit " + std::to_string(solution.size()) + " Zeichen, das Feld hat " +
                     std::to_string(bank::kSolutionWidth));
    // The field takes the longest right answer the file names, as typed.
    std::size_t longest = solution.size();
    for (const std::string& other : q.otherAnswers) longest = std::max(longest, ToCp437(other, missing).size());
    // A longest answer of 4 characters gives a field of 10, one of 14 gives 14, and nothing
    // exceeds the solution field. std::clamp needs kSolutionWidth to be no less than
    // kDefaultAnswerLength.
    answerLength = std::to_string(std::clamp<std::size_t>(longest, kDefaultAnswerLength, bank::kSolutionWidth));
    highestChoice = "1";
    // Both parameters are taken or neither is, so a width from the file is never paired with a
    // computed highest choice.
    if (p && SmallNumberText(p->answerLength, 2) && SmallNumberText(p->highestChoice, 2)) {
      // A one-digit answer (a choice question whose choices were not
      // recognisable) keeps its text and parameters as they were.
      const bool oneDigit = bank::IntegerValue(p->answerLength) <= 1;
      // With a stored length of 1 the solution "3" keeps the parameters, but "Bern" does not: it
      // would not fit a field of one character and gets the computed width instead.
      if (!oneDigit || (solution.size() == 1 && solution[0] >= '1' && solution[0] <= '9')) {
        answerLength = p->answerLength;
        highestChoice = p->highestChoice;
      }
    }
  }
  // At least 1 even for an empty text; a usable number from the file's parameters takes precedence
  // over the count.
  std::string questionLines = std::to_string(std::max<std::size_t>(1, text.size()));
  if (p && SmallNumberText(p->questionLines, 2)) questionLines = p->questionLines;
  int points = p ? p->points : 1;
  if (points > 99) return Refused(std::to_string(points) + " Punkte, das Feld hat Platz für 99");

  // Starts from a blank record so that lines and fields not set below are blank. The indexes below
  // stay in range because FitText and the check on choices have limited the line counts.
  b.record = bank::BlankBankRecord();
  for (std::size_t k = 0; k < lines.size(); ++k)
    b.record.question.textLines[k] = bank::FitField(lines[k], bank::kTextLineWidth);
  b.record.question.questionLines = bank::FitField(questionLines, bank::kQuestionLinesWidth);
  b.record.question.answerLength = bank::FitField(answerLength, bank::kAnswerLengthWidth);
  b.record.question.highestChoice = bank::FitField(highestChoice, bank::kHighestChoiceWidth);
  b.record.question.solution = bank::FitField(solution, bank::kSolutionWidth);
  // One point is stored as a blank field, other values as digits.
  b.record.question.points = bank::FitField(points == 1 ? "" : std::to_string(points), bank::kPointsWidth);
  for (std::size_t k = 0; k < help.size(); ++k)
    b.record.help.helpLines[k] = bank::FitField(help[k], bank::kHelpLineWidth);
  if (!missing.empty()) b.notes.push_back("Zeichen ohne Form in Codepage 437 durch \"?\" ersetzt: " + missing);
  if (q.answerFeedbackDropped) b.notes.push_back("Rückmeldungen zu einzelnen Antworten nicht übernommen");
  if (q.htmlTurned) b.notes.push_back("HTML in Text umgewandelt (Auszeichnungen entfernt, Zeichen wie &amp; gelesen)");
  if (!q.otherAnswers.empty()) {
    std::string others;
    for (const std::string& a : q.otherAnswers) others += (others.empty() ? "\"" : ", \"") + a + "\"";
    b.notes.push_back("nur die erste richtige Antwort \"" + q.answer + "\" übernommen, nicht " + others);
  }
  b.ok = true;
  return b;
}

// FNV-1a over the question's text and choices: the seed of its order.
std::uint64_t Seed(std::string_view text, const std::vector<std::string>& choices) {
  std::uint64_t h = 14695981039346656037ull;
  auto add = [&h](std::string_view s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    // Without the separator the choices "ab", "c" and "a", "bc" would give the same seed.
    h = (h ^ 0xFF) * 1099511628211ull;  // a separator no UTF-8 text holds
  };
  add(text);
  for (const std::string& c : choices) add(c);
  return h;
}

// splitmix64: the numbers of one question's draw.
std::uint64_t Next(std::uint64_t& state) {
  // state moves on with each call, so successive calls give different numbers. Changing a constant
  // here or in Seed changes the order of every question drawn in later imports.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Limits what Note stores; the closing lines of Finish and PutInPlace are added to the report
// regardless.
constexpr int kMaxReportLines = 200;
constexpr std::size_t kCopyPiece = 1 << 20;
// The first piece must be able to hold the whole of kGiftMark, because ImportGift looks for the
// mark there only.
constexpr std::size_t kReadPiece = 1 << 16;

std::string Where(const GiftQuestion& q) {
  std::string s = "Zeile " + std::to_string(q.line);
  if (!q.name.empty()) s += " (" + q.name + ")";
  return s + ": ";
}

}  // namespace

// With width 10 and indent 3, "1) rot und blau" becomes "1) rot und" and "   blau". On false, out
// may already hold the first pieces of the line, so the callers drop the whole question.
bool WrapLine(std::string_view line, std::size_t width, std::size_t indent, std::vector<std::string>& out) {
  std::string rest(line);
  while (rest.size() > width) {
    // The search starts at index width, one past the last character that fits: a blank there lets
    // the line use its full width.
    std::size_t cut = rest.rfind(' ', width);
    std::size_t firstText = rest.find_first_not_of(' ');
    // A blank before the first word is no place to cut. Without this test a continuation line with
    // an overlong word would be cut inside its own indent again and again, and the loop would not
    // end.
    if (cut == std::string::npos || cut < firstText) return false;
    std::size_t end = cut;
    while (end > 0 && rest[end - 1] == ' ') --end;
    out.push_back(rest.substr(0, end));
    std::size_t next = rest.find_first_not_of(' ', cut);
    rest = std::string(indent, ' ') + (next == std::string::npos ? std::string() : rest.substr(next));
  }
  // An empty line comes straight here and stays an empty line, which keeps the gaps between
  // paragraphs.
  out.push_back(rest);
  return true;
}

std::vector<std::size_t> DrawnOrder(std::string_view text, const std::vector<std::string>& choices) {
  std::vector<std::size_t> order(choices.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::uint64_t state = Seed(text, choices);
  // A Fisher-Yates shuffle from the end: place i - 1 gets one of the i entries not yet settled, so
  // order remains a permutation and no choice is lost or doubled. With fewer than two choices
  // nothing is drawn.
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[Next(state) % i]);
  return order;
}

std::string ShortenedTitle(std::string_view title, std::size_t width) {
  if (title.size() <= width) return std::string(title);
  // One character more than width is searched, so a word that ends exactly at width is kept. With
  // width 10, "Optik und Wellen" has its last blank at 9 and becomes "Optik und". A blank at 0
  // would leave nothing and counts as none.
  std::size_t cut = title.substr(0, width + 1).rfind(' ');
  std::string out(title.substr(0, cut == std::string_view::npos || cut == 0 ? width : cut));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

BankImport::BankImport(ImportOptions options) : options_(options) {
  const std::int32_t size = services::FileSizeByName(bank::kQuestionFile);
  // The division drops a partial record at the end. This count is fixed for the whole import: it
  // numbers the new questions and tells PutInPlace how many bytes to copy.
  existing_ = size > 0 ? size / bank::kQuestionRecordSize : 0;
}

void BankImport::Note(std::string line) {
  if (static_cast<int>(report_.size()) < kMaxReportLines)
    report_.push_back(std::move(line));
  else
    ++unreported_;
}

void BankImport::Refuse(std::string line) {
  // Counted apart from the report, so a refusal still stops the import when the report is full and
  // its line is no longer kept.
  ++refused_;
  Note(std::move(line));
}

// A refused question returns true: reading goes on so that the report can name further faults in
// one run. Only a full bank returns false, and then so does every later call.
bool BankImport::Add(GiftQuestion q) {
  if (full_) return false;
  if (q.kind == GiftQuestion::kOther) {
    ++skipped_;
    Note(Where(q) + "übersprungen - " + q.otherKind);
    return true;
  }
  if (q.kind == GiftQuestion::kUnreadable) {
    Refuse(Where(q) + "abgelehnt - " + q.otherKind);
    return true;
  }
  // Comes before any work on the question. When the sum has reached the limit, this question would
  // be one too many.
  if (existing_ + taken_ >= bank::kMaxImportedRecords) {
    full_ = true;
    Refuse(Where(q) + "abgelehnt - die Fragenbank hätte damit mehr als " +
           std::to_string(bank::kMaxImportedRecords) + " Fragen, so viele fasst die Themenliste nicht; der Rest der "
           "Datei wird nicht mehr gelesen");
    return false;
  }
  if (q.kind == GiftQuestion::kChoice && !options_.keepOrder && !q.fixedOrder) {
    const std::vector<std::size_t> order = DrawnOrder(q.text, q.choices);
    std::vector<std::string> drawn;
    int right = 0;
    // rightChoice counts from 1 and order from 0. With order 2, 0, 1 and right choice 1, index 0
    // lands at i = 1, so the right choice becomes 2.
    for (std::size_t i = 0; i < order.size(); ++i) {
      drawn.push_back(q.choices[order[i]]);
      if (static_cast<int>(order[i]) + 1 == q.rightChoice) right = static_cast<int>(i) + 1;
    }
    q.choices = std::move(drawn);
    q.rightChoice = right;
    ++drawn_;
  }
  Built b = Build(q);
  if (!b.ok) {
    Refuse(Where(q) + "abgelehnt - " + b.refusal);
    return true;
  }
  for (const std::string& note : b.notes) Note(Where(q) + note);
  if (q.kind == GiftQuestion::kShortAnswer) ++shortAnswers_;
  // Looked up by the full path, so the title is worked out, and its shortening reported, once per
  // category. A category whose title is refused is not entered and is reported again with its next
  // question.
  auto known = topicOf_.find(q.category);
  if (known == topicOf_.end()) {
    std::string missing;
    const std::string full = ToCp437(CategoryTitle(q.category), missing);
    std::string title = full.empty() ? std::string(kNoCategoryTitle) : ShortenedTitle(full, bank::kTopicTitleWidth);
    const std::string where = "Zeile " + std::to_string(q.categoryLine > 0 ? q.categoryLine : q.line) + ": ";
    if (title != full && !full.empty())
      Note(where + "Kategorie \"" + Utf8(full) + "\" wird zum Themenbereich \"" + Utf8(title) + "\" (höchstens " +
           std::to_string(bank::kTopicTitleWidth) + " Zeichen)");
    if (!bank::TopicLine(1, 1, title)) {
      Refuse(where + "abgelehnt - Kategorie \"" + Utf8(title) + "\" passt nicht in die Themenliste");
      return true;
    }
    // Topics are told apart by title, not by path: "A/Optik" and "B/Optik" share one topic, as do
    // two long titles shortened to the same text.
    auto same = std::find_if(topics_.begin(), topics_.end(), [&](const Topic& t) { return t.title == title; });
    if (same == topics_.end()) {
      topics_.push_back({title, {}});
      topicLines_.push_back(where);
      // push_back may move the elements, so the iterator is set anew.
      same = topics_.end() - 1;
    }
    known = topicOf_.emplace(q.category, static_cast<std::size_t>(same - topics_.begin())).first;
  }
  // PutInPlace parts the two halves again at kQuestionRecordSize, so the question's bytes must
  // have exactly that length.
  topics_[known->second].records.push_back(bank::QuestionBytes(b.record.question) + bank::HelpBytes(b.record.help));
  ++taken_;
  return true;
}

bool BankImport::Finish(std::vector<std::string>& report) {
  report = std::move(report_);
  if (unreported_ > 0) report.push_back("... und " + std::to_string(unreported_) + " weitere Meldungen, hier nicht einzeln aufgeführt.");
  auto refuse = [&](const std::string& why) {
    report.push_back(why);
    report.push_back("Die Fragenbank bleibt unverändert.");
    return false;
  };
  // Skipped questions do not stop the import, refused ones do. This comes before the test for an
  // empty import, so the refusals are given as the cause.
  if (refused_ > 0) return refuse(services::CountText(refused_, "Frage oder Kategorie", "Fragen oder Kategorien") + " abgelehnt.");
  if (taken_ == 0) return refuse("Keine Frage zu übernehmen.");
  return PutInPlace(report);
}

bool BankImport::PutInPlace(std::vector<std::string>& report) {
  auto refuse = [&](const std::string& why) {
    report.push_back(why);
    report.push_back("Die Fragenbank bleibt unverändert.");
    return false;
  };
  // Asked before the swap, after which bank files would be there in either case; the last report
  // line needs the earlier state.
  const bool hadBank = services::FileExists(bank::kQuestionFile) || services::FileExists(bank::kHelpFile);
  // A bank file that is there but cannot be read must not be taken for an
  // empty one: the new bank would lose its questions.
  std::string topics;
  if (services::FileExists(bank::kTopicFile)) {
    std::optional<std::string> read = services::ReadWholeFile(bank::kTopicFile);
    if (!read)
      return refuse(std::string(bank::kTopicFile) + " ist nicht lesbar: " +
                    Utf8(services::ErrorText(services::LastErrorCode())));
    topics = std::move(*read);
  }
  // Readers stop at a Ctrl-Z: the new topics go before it, where they are seen.
  topics = std::string(bank::BeforeEndOfFile(topics));
  const int count = existing_;
  if (count == 0 && !topics.empty()) {
    // The empty topic of a new installation ("Thema 1", questions 0 to 0)
    // would stay first in the topic menu with nothing to ask: the import's
    // topics take its place.
    std::string kept;
    for (const bank::TopicEntry& e : bank::ParseTopics(topics)) {
      if (e.firstQuestion == 0 && e.lastQuestion == 0) {
        report.push_back("Themenbereich \"" + Utf8(services::TrimRight(e.topicTitle)) +
                         "\" ohne Fragen entfernt: die neuen Themenbereiche treten an seine Stelle");
        continue;
      }
      if (auto line = bank::TopicLine(e.lastQuestion, e.firstQuestion, e.topicTitle)) kept += *line + "\r\n";
    }
    topics = kept;
  }
  const int topicLines = topics.empty() ? 0 : bank::TopicLineCount(topics);
  if (topicLines + static_cast<int>(topics_.size()) > bank::kMaxTopics) {
    // The index of the first new topic without room. If the limit were 20, with 18 topics present
    // and 4 new, it would be 2, the third new one. It stays within topics_ because the sum exceeds
    // the limit.
    const std::size_t first = static_cast<std::size_t>(std::max(0, bank::kMaxTopics - topicLines));
    return refuse((first < topicLines_.size() ? topicLines_[first] : std::string()) + "abgelehnt - Kategorie \"" +
                  Utf8(topics_[first].title) + "\": die Themenliste hat " +
                  services::CountText(topicLines, "Themenbereich", "Themenbereiche") + "; " + std::to_string(topics_.size()) + " neue passen nicht zu den höchstens " +
                  std::to_string(bank::kMaxTopics) + ".");
  }
  try {
    bank::RequireWritableBank();
  } catch (const services::FileError& e) {
    return refuse("Die Fragenbank darf nicht ersetzt werden: " + Utf8(services::ErrorText(e.code)));
  }
  // writer.Append below takes 0 for the questions, 1 for the explanations and 2 for the topic
  // table, in the order of these names.
  const std::vector<bank::SwapFile> files =
      bank::BankSwapFiles(bank::kImportQuestionFile, bank::kImportHelpFile, bank::kImportTopicFile);
  bank::RemoveNewBankFiles(files);
  bank::BankWriter writer(files);
  // The existing records are copied a piece at a time; a trailing partial
  // record is not a question, and the explanations stay parallel to the
  // questions, record for record.
  auto copy = [&](const char* name, std::size_t file, std::size_t bytes) -> std::optional<std::size_t> {
    if (bytes == 0 || !services::FileExists(name)) return 0;
    const int fd = services::OpenForReading(name);
    if (fd < 0) return std::nullopt;
    std::string piece(kCopyPiece, '\0');
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < bytes) {
      const ssize_t n = ::read(fd, piece.data(), std::min(piece.size(), bytes - done));
      if (n < 0 && errno == EINTR) continue;
      // Taken from errno at once, before close can change it.
      if (n < 0) services::SetErrorCode(services::CodeFromErrno(errno));
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      ok = writer.Append(file, std::string_view(piece.data(), static_cast<std::size_t>(n)));
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return done;
  };
  const auto unwritten = [&] {
    return refuse("Die neue Fragenbank konnte nicht geschrieben werden: " +
                  Utf8(services::ErrorText(services::LastErrorCode())));
  };
  const auto questionBytes = static_cast<std::size_t>(count) * bank::kQuestionRecordSize;
  // Reckoned from the number of questions, not from the size of the help file, so explanations
  // without a question are left behind.
  const auto helpBytes = static_cast<std::size_t>(count) * bank::kHelpRecordSize;
  const std::optional<std::size_t> questionsCopied = copy(bank::kQuestionFile, 0, questionBytes);
  if (!questionsCopied)
    return refuse(std::string(bank::kQuestionFile) + " ist nicht lesbar: " +
                  Utf8(services::ErrorText(services::LastErrorCode())));
  // Shorter than when the import began: another program changed the bank.
  if (*questionsCopied != questionBytes)
    return refuse(std::string(bank::kQuestionFile) + " wurde während des Imports verändert.");
  if (services::FileSizeByName(bank::kHelpFile) > static_cast<std::int32_t>(helpBytes))
    report.push_back("HELP.DAX: Erläuterungen über Frage " + std::to_string(count) + " hinaus nicht übernommen");
  std::optional<std::size_t> helpCopied = copy(bank::kHelpFile, 1, helpBytes);
  if (!helpCopied)
    return refuse(std::string(bank::kHelpFile) + " ist nicht lesbar: " +
                  Utf8(services::ErrorText(services::LastErrorCode())));
  const std::string blankHelp = bank::HelpBytes(bank::BlankHelp());
  for (std::size_t h = *helpCopied; h < helpBytes; h += bank::kHelpRecordSize)
    if (!writer.Append(1, blankHelp)) return unwritten();
  // A last line without its line end would otherwise run together with the first new topic.
  if (!topics.empty() && topics.back() != '\n') topics += "\r\n";
  int first = count + 1;
  for (Topic& t : topics_) {
    for (const std::string& r : t.records)
      if (!writer.Append(0, std::string_view(r).substr(0, bank::kQuestionRecordSize)) ||
          !writer.Append(1, std::string_view(r).substr(bank::kQuestionRecordSize)))
        return unwritten();
    // Hides the outer count: here it is the number of questions in this topic. With 10 old
    // questions and topics of 3 and 2, the ranges are 11 to 13 and 14 to 15.
    const int count = static_cast<int>(t.records.size());
    topics += *bank::TopicLine(first + count - 1, first, t.title) + "\r\n";
    report.push_back("Themenbereich \"" + Utf8(t.title) + "\": Fragen " + std::to_string(first) + " bis " +
                     std::to_string(first + count - 1));
    first += count;
    // Swapping with an empty vector gives the memory back topic by topic; clear would keep the
    // vector's own storage.
    std::vector<std::string>().swap(t.records);
  }
  if (!writer.Append(2, topics)) return unwritten();
  switch (writer.SyncAndSwap()) {
    case bank::SwapResult::kDone:
      break;
    case bank::SwapResult::kUnchanged:
      return unwritten();
    // Counts as a changed bank, hence true, but the closing lines below are left out.
    case bank::SwapResult::kUnfinished:
      report.push_back("Die neue Fragenbank ist noch nicht ganz eingesetzt (" +
                       Utf8(services::ErrorText(services::LastErrorCode())) +
                       "); der nächste Programmstart setzt sie fertig ein.");
      return true;
  }
  if (drawn_ > 0)
    report.push_back("Die Antworten der " + services::CountText(drawn_, "Auswahlfrage", "Auswahlfragen") +
                     " stehen in einer aus dem Text jeder Frage gezogenen Reihenfolge "
                     "(--reihenfolge=behalten behält die der Datei).");
  if (shortAnswers_ > 0)
    report.push_back(std::string("Kurzantworten bewertet diese Installation ") +
                     (services::GetSettings().answerCaseIgnored
                          ? "ohne Unterschied von Groß- und Kleinschreibung (antworten_gross_klein = egal)."
                          : "mit Unterschied von Groß- und Kleinschreibung (antworten_gross_klein = genau)."));
  report.push_back(services::CountText(taken_, "Frage", "Fragen") + " übernommen, " + std::to_string(skipped_) + " übersprungen." +
                   (hadBank ? " Die bisherige Fragenbank ist FRAGEN.ALT / HELP.ALT." : ""));
  return true;
}

bool ImportGift(int fd, std::vector<std::string>& report, ImportOptions options) {
  BankImport import(options);
  bool first = true, ownExport = false, xml = false;
  GiftReader reader([&](GiftQuestion&& q) {
    // ownExport is captured by reference and must be set before the first Feed, which may already
    // deliver questions. An export of this system thereby keeps its order of choices.
    q.fixedOrder = ownExport;
    return import.Add(std::move(q));
  });
  std::string why;
  const bool read = ReadPieces(fd, kReadPiece, [&](std::string_view piece) {
    if (first) {
      first = false;
      // A piece is a whole read of a regular file: it holds the start.
      if (LooksLikeXml(piece)) {
        xml = true;
        return false;
      }
      ownExport = piece.substr(0, kGiftMark.size()) == kGiftMark;
    }
    return reader.Feed(piece);
  }, why);
  // Tested before read, so that the stop for XML gives this one line and nothing else; the import
  // has received no question by then.
  if (xml) {
    report = {"Die Datei ist eine XML-Datei (Moodle XML), keine GIFT-Datei: sie liest \"austausch moodle-import\"."};
    return false;
  }
  // A read error refuses the import even if all questions so far were good, since the rest of the
  // file is unknown. reader.Finish comes before import.Finish so that questions it may still hand
  // over are counted.
  if (!read) import.Refuse("Die Datei " + why);
  reader.Finish();
  return import.Finish(report);
}

}  // namespace exchange
