#include "exchange/giftread.h"

#include <algorithm>
#include <cstdlib>

#include "exchange/bankexport.h"
#include "exchange/htmltext.h"

namespace exchange {

namespace {

// A text with its escapes resolved; literal[i] marks the characters that
// were escaped, so that they never count as GIFT syntax.
struct Marked {
  // s and literal must keep the same length, since the same index is used for both; Add extends
  // them together.
  std::string s;
  std::vector<bool> literal;
  void Add(char c, bool lit) {
    s += c;
    literal.push_back(lit);
  }
  // An index past the end gives false, so callers can test the first characters of an empty text
  // without a length check.
  bool Is(std::size_t i, char c) const { return i < s.size() && s[i] == c && !literal[i]; }
  std::size_t Find(char c, std::size_t from = 0) const {
    for (std::size_t i = from; i < s.size(); ++i)
      if (Is(i, c)) return i;
    return std::string::npos;
  }
  std::size_t FindPair(char c, std::size_t from = 0) const {
    for (std::size_t i = from; i + 1 < s.size(); ++i)
      if (Is(i, c) && Is(i + 1, c)) return i;
    return std::string::npos;
  }
  // The half-open range from..to with its flags kept; to is cut to the length, and a from at or
  // beyond it gives an empty result.
  Marked Sub(std::size_t from, std::size_t to) const {
    Marked m;
    if (to > s.size()) to = s.size();
    for (std::size_t i = from; i < to; ++i) m.Add(s[i], literal[i]);
    return m;
  }
};

// "a\=b=c" becomes "a=b=c" with only the first "=" marked literal, so a later search for "=" finds
// the second.
Marked Unescape(std::string_view raw) {
  Marked m;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      char next = raw[i + 1];
      if (kGiftSpecial.find(next) != std::string_view::npos) {
        m.Add(next, true);
        ++i;
        continue;
      }
      if (next == 'n') {
        // Marked literal so that Trimmed keeps a line end written on purpose at the edge of a
        // text.
        m.Add('\n', true);
        ++i;
        continue;
      }
    }
    // A backslash before any other character, or at the very end, stays in the text as it is.
    m.Add(raw[i], false);
  }
  return m;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Without unescaped blanks at both ends (an escaped line end stays).
Marked Trimmed(const Marked& m) {
  std::size_t a = 0, b = m.s.size();
  while (a < b && Blank(m.s[a]) && !m.literal[a]) ++a;
  while (b > a && Blank(m.s[b - 1]) && !m.literal[b - 1]) --b;
  return m.Sub(a, b);
}

// For plain strings without escape flags: here every blank or line end at the edges goes.
std::string TrimmedText(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return std::string(s.substr(a, b - a));
}

// Reads "// Frage N: Punkte P, Fragezeilen A, Eingabelänge B, Auswahl C".
std::optional<GiftParameters> ParseParameters(std::string_view comment) {
  // Takes what stands between word and the next comma or blank. Fails when the word is missing, or
  // the value is empty or holds anything but digits, "." and "-".
  auto take = [&](std::string_view word, std::string& value) {
    std::size_t at = comment.find(word);
    if (at == std::string_view::npos) return false;
    std::size_t from = at + word.size();
    std::size_t end = comment.find_first_of(", ", from);
    value = std::string(comment.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    return !value.empty() && value.find_first_not_of("0123456789.-") == std::string::npos;
  };
  if (comment.substr(0, 9) != "// Frage ") return std::nullopt;
  GiftParameters p;
  std::string points;
  if (!take("Punkte ", points) || !take("Fragezeilen ", p.questionLines) || !take("Eingabelänge ", p.answerLength) ||
      !take("Auswahl ", p.highestChoice))
    return std::nullopt;
  // Points must be plain digits, and at most four of them, which atoi can convert without
  // overflow.
  if (points.find_first_not_of("0123456789") != std::string::npos || points.size() > 4) return std::nullopt;
  p.points = std::atoi(points.c_str());
  // "-" stands for an empty field; left empty, it makes Build use its own value.
  for (std::string* v : {&p.questionLines, &p.answerLength, &p.highestChoice})
    if (*v == "-") v->clear();
  return p;
}

// The format of a part: a leading "[html]", "[moodle]", "[plain]" or
// "[markdown]" is taken off the text; without one the part has the format
// of the question (inherited empty: the platform's auto-format).
struct Format {
  std::string name;
  bool marked = false;
};

Marked TakeFormat(const Marked& m, Format& format) {
  Marked t = Trimmed(m);
  if (!t.Is(0, '[')) return m;
  const std::size_t close = t.Find(']');
  if (close == std::string::npos) return m;
  const std::string name = t.Sub(1, close).s;
  if (name != "html" && name != "moodle" && name != "plain" && name != "markdown") return m;
  format = {name, true};
  return t.Sub(close + 1, t.s.size());
}

// The text of a marked part.  HTML becomes plain text where the format is
// HTML, or the auto-format and the text holds tags.  Blanks at the start
// are kept where the text follows a format mark or "####" directly (the
// export writes the first line's indent there); elsewhere they only
// separate the text from GIFT syntax.
std::string TextOf(const Marked& m, const Format& format, GiftQuestion& q, bool keepIndent = false) {
  std::string s = Trimmed(m).s;
  const bool html =
      format.name == "html" || ((format.name.empty() || format.name == "moodle") && LooksLikeHtml(s));
  if (html) {
    std::string plain = PlainFromHtml(s);
    if (plain != s) q.htmlTurned = true;
    return plain;
  }
  if (keepIndent) {
    std::size_t a = 0;
    while (a < m.s.size() && m.s[a] == ' ' && !m.literal[a]) ++a;
    if (a < m.s.size() && !Blank(m.s[a])) s = std::string(a, ' ') + s;
  }
  return s;
}

// Returns nothing, so that callers can leave with "return Other(...)". Fields already filled, such
// as the text, remain.
void Other(GiftQuestion& q, std::string what) {
  q.kind = GiftQuestion::kOther;
  q.otherKind = std::move(what);
}

// The answers of a choice or short-answer block: each starts at an
// unescaped "=" or "~".
struct Answer {
  bool right = false;
  Marked text;
};

// A weight "%n%" in front of an answer: full marks on a right answer and
// none on a wrong one are what "=" and "~" say anyway and are dropped (a
// platform's own export writes "=%100%"); any other weight is partial
// credit, which the bank does not know (false).
bool DropPlainWeight(Marked& answer, bool right) {
  // "=%100%Paris" becomes "Paris" and "~%0%Rom" becomes "Rom", while "~%-50%Rom" gives false. An
  // answer without a weight passes unchanged.
  Marked text = Trimmed(answer);
  if (!text.Is(0, '%')) return true;
  const std::size_t close = text.Find('%', 1);
  // A "%" at the start that is never closed is treated like partial credit, as no weight can be
  // read from it.
  if (close == std::string::npos) return false;
  const std::string weight = text.Sub(1, close).s;
  // Compared as text, so only the spellings "100" and "0" are accepted.
  if (weight != (right ? "100" : "0")) return false;
  answer = text.Sub(close + 1, text.s.size());
  return true;
}

// Drops the feedback of a single answer ("#" and what follows); the bank
// has no place for it, so one that says something is reported.
void DropAnswerFeedback(Marked& answer, GiftQuestion& q) {
  // An escaped "#" belongs to the answer and does not end it.
  const std::size_t hash = answer.Find('#');
  if (hash == std::string::npos) return;
  if (!Trimmed(answer.Sub(hash + 1, answer.s.size())).s.empty()) q.answerFeedbackDropped = true;
  answer = answer.Sub(0, hash);
}

void ParseAnswers(const Marked& block, GiftQuestion& q, const Format& format) {
  std::vector<Answer> answers;
  for (std::size_t i = 0; i < block.s.size(); ++i) {
    if (block.Is(i, '=') || block.Is(i, '~')) {
      answers.push_back(Answer{block.s[i] == '=', {}});
      continue;
    }
    if (answers.empty()) {
      if (!Blank(block.s[i])) return Other(q, "unbekannte Antwortform");
      continue;
    }
    answers.back().text.Add(block.s[i], block.literal[i]);
  }
  int right = 0;
  for (Answer& a : answers) {
    if (!DropPlainWeight(a.text, a.right)) return Other(q, "Antworten mit Teilpunkten");
    DropAnswerFeedback(a.text, q);
    if (a.right) ++right;
  }
  if (answers.empty()) return Other(q, "Aufsatz (keine Antworten)");
  auto text = [&](const Answer& a) {
    Format f = format;
    return TextOf(TakeFormat(a.text, f), f, q);
  };
  if (right == static_cast<int>(answers.size())) {
    // Several right answers: the bank holds one solution, the first.
    q.kind = GiftQuestion::kShortAnswer;
    q.answer = ShortAnswerText(text(answers[0]));
    for (std::size_t i = 1; i < answers.size(); ++i) q.otherAnswers.push_back(ShortAnswerText(text(answers[i])));
    return;
  }
  if (right != 1) return Other(q, "Mehrfachauswahl mit " + std::to_string(right) + " richtigen Antworten");
  q.kind = GiftQuestion::kChoice;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    q.choices.push_back(text(answers[i]));
    if (answers[i].right) q.rightChoice = static_cast<int>(i) + 1;
  }
}

// Expects the block to start with "#", which is skipped. Accepts one exact number, with or without
// "=" in front.
void ParseNumerical(const Marked& block, GiftQuestion& q) {
  Marked value = Trimmed(block.Sub(1, block.s.size()));
  // The search for "=" starts at 1, so that a single leading one is allowed; any further one means
  // a second answer.
  if (value.Find('~') != std::string::npos || value.Find('=', 1) != std::string::npos)
    return Other(q, "Zahl mit mehreren Antworten");
  if (value.Is(0, '=')) value = Trimmed(value.Sub(1, value.s.size()));
  if (!DropPlainWeight(value, true)) return Other(q, "Zahl mit Teilpunkten");
  DropAnswerFeedback(value, q);
  value = Trimmed(value);
  std::string text = value.s;
  if (value.Find(':') != std::string::npos) {
    std::size_t colon = value.Find(':');
    std::string tolerance = NumberOfSolution(text.substr(colon + 1));
    // "3.5:0" is an exact number and passes; "3.5:0.1" or a tolerance that is not a number is
    // reported.
    if (tolerance.empty() || std::strtod(tolerance.c_str(), nullptr) != 0) return Other(q, "Zahl mit Toleranz");
    text = TrimmedText(text.substr(0, colon));
  }
  // A range such as "1..5" is caught before the conversion, to give it its own reason.
  if (text.find("..") != std::string::npos) return Other(q, "Zahlenbereich");
  std::string number = NumberOfSolution(text);
  if (number.empty()) return Other(q, "Zahl, die keine ist");
  q.kind = GiftQuestion::kNumerical;
  q.answer = number;
}

// A matching question: right answers only ("="), each a pair "a -> b".
// A "->" in the text of a choice is text.
bool Matching(const Marked& block) {
  if (block.Find('~') != std::string::npos || !block.Is(0, '=')) return false;
  bool arrow = false;
  for (std::size_t i = 0; i <= block.s.size(); ++i) {
    if (i == block.s.size() || (i > 0 && block.Is(i, '='))) {
      if (!arrow) return false;
      arrow = false;
      continue;
    }
    if (block.Is(i, '-') && block.Is(i + 1, '>')) arrow = true;
  }
  return true;
}

void ParseQuestion(const Marked& whole, GiftQuestion& q) {
  Marked m = Trimmed(whole);
  if (m.Is(0, ':') && m.Is(1, ':')) {
    std::size_t end = m.FindPair(':', 2);
    if (end != std::string::npos) {
      q.name = TrimmedText(m.Sub(2, end).s);
      m = Trimmed(m.Sub(end + 2, m.s.size()));
    }
  }
  Format format;
  m = TakeFormat(m, format);
  const std::size_t open = m.Find('{');
  if (open == std::string::npos) {
    q.text = TextOf(m, format, q);
    return Other(q, "Beschreibung ohne Antworten");
  }
  const std::size_t close = m.Find('}', open);
  if (close == std::string::npos) {
    q.text = TextOf(m.Sub(0, open), format, q);
    return Other(q, "Antwortblock ohne \"}\"");
  }
  q.text = TextOf(m.Sub(0, open), format, q, format.marked);
  if (!Trimmed(m.Sub(close + 1, m.s.size())).s.empty()) return Other(q, "Lückentext (Text nach den Antworten)");
  Marked block = m.Sub(open + 1, close);
  // The general feedback follows the last "####".
  for (std::size_t i = block.s.size(); i >= 4; --i)
    if (block.Is(i - 4, '#') && block.Is(i - 3, '#') && block.Is(i - 2, '#') && block.Is(i - 1, '#')) {
      Format f = format;
      const Marked feedback = block.Sub(i, block.s.size());
      const Marked text = TakeFormat(feedback, f);
      q.generalFeedback = TextOf(text, f, q, true);
      block = block.Sub(0, i - 4);
      break;
    }
  block = Trimmed(block);
  if (block.s.empty()) return Other(q, "Aufsatz (keine Antworten)");
  if (block.Is(0, '#')) return ParseNumerical(block, q);
  if (Matching(block)) return Other(q, "Zuordnung");
  std::string word = block.s.substr(0, block.Find('#') == std::string::npos ? block.s.size() : block.Find('#'));
  word = TrimmedText(word);
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (word == "T" || word == "TRUE" || word == "F" || word == "FALSE") {
    q.kind = GiftQuestion::kTrueFalse;
    q.truth = word[0] == 'T';
    Marked feedback = block;
    DropAnswerFeedback(feedback, q);
    return;
  }
  if (block.Find('=') == std::string::npos && block.Find('~') == std::string::npos) {
    // "{Paris}": the short form of a short answer with one right answer.
    Marked answer = block;
    DropAnswerFeedback(answer, q);
    Format f = format;
    q.kind = GiftQuestion::kShortAnswer;
    q.answer = ShortAnswerText(TextOf(TakeFormat(answer, f), f, q));
    return;
  }
  ParseAnswers(block, q, format);
}

}  // namespace

std::string ShortAnswerText(std::string_view text) {
  std::string answer;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '*') continue;
    answer += text[i];
  }
  return answer;
}

GiftReader::GiftReader(Take take) : take_(std::move(take)) {}

bool GiftReader::Feed(std::string_view bytes) {
  while (!stopped_ && !bytes.empty()) {
    const std::size_t nl = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, nl);
    // A line longer than a block may be is not kept: its block is unreadable.
    if (!partialTooLong_ && partial_.size() + piece.size() > kMaxGiftBlock) {
      partialTooLong_ = true;
      partial_.clear();
    }
    if (!partialTooLong_) partial_.append(piece);
    if (nl == std::string_view::npos) break;
    bytes.remove_prefix(nl + 1);
    EndLine();
  }
  return !stopped_;
}

void GiftReader::Finish() {
  if (!stopped_ && (!partial_.empty() || partialTooLong_)) EndLine();
  if (!stopped_) FinishBlock();
}

void GiftReader::EndLine() {
  if (partialTooLong_) {
    ++lineNumber_;
    if (firstLine_ == 0) firstLine_ = lineNumber_;
    blockTooLong_ = true;
  } else {
    Line(partial_);
  }
  partial_.clear();
  partialTooLong_ = false;
}

void GiftReader::Line(std::string_view line) {
  // A byte order mark before the first line is no text.
  if (lineNumber_ == 0 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++lineNumber_;
  const std::string trimmed = TrimmedText(line);
  if (trimmed.empty()) {
    FinishBlock();
  } else if (trimmed.rfind("//", 0) == 0) {
    if (auto p = ParseParameters(trimmed)) parameters_ = p;
  } else {
    if (firstLine_ == 0) firstLine_ = lineNumber_;
    if (block_.size() + line.size() + 1 > kMaxGiftBlock) blockTooLong_ = true;
    if (blockTooLong_) return;
    if (!block_.empty()) block_ += '\n';
    block_.append(line);
  }
}

void GiftReader::FinishBlock() {
  if (stopped_) return;
  if (!block_.empty() || blockTooLong_) {
    const std::string head = TrimmedText(block_);
    if (!blockTooLong_ && head.rfind("$CATEGORY:", 0) == 0) {
      category_ = TrimmedText(head.substr(10));
      categoryLine_ = firstLine_;
    } else {
      GiftQuestion q;
      q.line = firstLine_;
      q.category = category_;
      q.categoryLine = categoryLine_;
      q.parameters = parameters_;
      if (blockTooLong_) {
        q.kind = GiftQuestion::kUnreadable;
        q.otherKind = "länger als " + std::to_string(kMaxGiftBlock / 1024) + " KiB ohne Leerzeile";
      } else {
        ParseQuestion(Unescape(block_), q);
      }
      if (!take_(std::move(q))) stopped_ = true;
    }
  }
  block_.clear();
  blockTooLong_ = false;
  parameters_.reset();
  firstLine_ = 0;
}

std::vector<GiftQuestion> ParseGift(std::string_view utf8) {
  std::vector<GiftQuestion> out;
  GiftReader reader([&out](GiftQuestion&& q) {
    out.push_back(std::move(q));
    return true;
  });
  reader.Feed(utf8);
  reader.Finish();
  return out;
}

bool LooksLikeXml(std::string_view start) {
  if (start.substr(0, 3) == "\xEF\xBB\xBF") start.remove_prefix(3);
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  start.remove_prefix(first);
  return start.substr(0, 5) == "<?xml" || start.substr(0, 5) == "<quiz";
}

}  // namespace exchange
