/*
 * Reads GIFT text into a list of questions without ever rejecting the input as a whole. ParseGift
 * cuts the text into blocks at empty lines and remembers the current category and the export's
 * parameter comment. ParseQuestion then peels a block from outside to inside: name, format mark,
 * text, answer block, general feedback, and last the kind of answer. Escapes are resolved once at
 * the start into a Marked, whose flags keep escaped characters from being taken for syntax in
 * later steps. What the bank has no form for becomes kOther with a reason, which the import
 * reports.
 */
#include "exchange/giftread.h"

#include <algorithm>
#include <cstdlib>

#include "exchange/bankexport.h"
#include "exchange/utf8.h"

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

// A character reference "&#228;" or "&#xE4;" at s[i]: its code point and
// length, or 0.
std::size_t CharacterReference(std::string_view s, std::size_t i, char32_t& cp) {
  // The caller has already seen "&#", which is skipped here.
  std::size_t k = i + 2;
  const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
  if (hex) ++k;
  cp = 0;
  const std::size_t digitsFrom = k;
  // At most 7 digits are read, which keeps cp far below overflow even in hex; the largest code
  // point, 10FFFF, needs 6. With an eighth digit the test for ";" below fails.
  for (; k < s.size() && k - digitsFrom < 7; ++k) {
    const char c = s[k];
    int d = c >= '0' && c <= '9'          ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (d < 0) break;
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  if (k == digitsFrom || k >= s.size() || s[k] != ';' || cp == 0 || cp > 0x10FFFF) return 0;
  // The length includes "&#" and ";": for "&#228;" the digits end at offset 5 and the result is 6.
  return k + 1 - i;
}

// The entities an HTML text of a platform export holds: the named ones of
// XML, the blank, and character references.
std::string DecodeEntities(std::string_view s) {
  // The result is not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    if (s[i] == '&') {
      char32_t cp = 0;
      if (std::size_t n = s.substr(i, 2) == "&#" ? CharacterReference(s, i, cp) : 0) {
        services::AppendUtf8(out, cp);
        i += n;
        continue;
      }
      for (auto [entity, text] : kEntities)
        if (s.substr(i, entity.size()) == entity) {
          out += text;
          i += entity.size();
          done = true;
          break;
        }
    }
    // An "&" that starts no known entity is copied like any other character.
    if (!done) out += s[i++];
  }
  return out;
}

// An HTML text as plain lines: <br> and the end of a paragraph or block
// break the line, other tags are dropped, entities decoded.
std::string PlainFromHtml(std::string_view html) {
  static const std::string_view kBlocks[] = {"p", "div", "pre", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6"};
  std::string out;
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      // In HTML a line end in the source is just a blank; lines come from the tags below.
      out += html[i] == '\n' ? ' ' : html[i];
      ++i;
      continue;
    }
    std::size_t end = html.find('>', i);
    // Without a ">" the tag reaches to the end of the text; end is then the last character, and
    // the loop stops after it.
    if (end == std::string_view::npos) end = html.size() - 1;
    const bool closing = i + 1 < end && html[i + 1] == '/';
    std::string name;
    // The name ends at a blank or slash and is put in lower case, so "<BR>", "<br/>" and "<br />"
    // all give "br".
    for (std::size_t k = i + (closing ? 2 : 1); k < end && html[k] != ' ' && html[k] != '/'; ++k)
      name += static_cast<char>(html[k] >= 'A' && html[k] <= 'Z' ? html[k] - 'A' + 'a' : html[k]);
    if (name == "br" || (closing && std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks)))
      out += '\n';
    i = end + 1;
  }
  // Entities are decoded after the tags are gone; the other way round, "&lt;b&gt;" would turn into
  // a tag and vanish from the text.
  return TrimmedText(DecodeEntities(out));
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

// The text of a marked part, HTML turned into plain text when the
// question's format is HTML.  Blanks at the start are kept where the text
// follows a format mark or "####" directly (the export writes the first
// line's indent there); elsewhere they only separate the text from GIFT
// syntax.
std::string TextOf(const Marked& m, bool html, bool keepIndent = false) {
  // "[plain]  Wie" with keepIndent gives "  Wie": the text is trimmed first and the counted blanks
  // are put back.
  std::string s = Trimmed(m).s;
  if (keepIndent && !html) {
    std::size_t a = 0;
    while (a < m.s.size() && m.s[a] == ' ' && !m.literal[a]) ++a;
    // Blanks followed by a line end or the end of the text are no indent and stay dropped.
    if (a < m.s.size() && !Blank(m.s[a])) s = std::string(a, ' ') + s;
  }
  return html ? PlainFromHtml(s) : s;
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

// Splits first and judges afterwards, because the kind depends on how many answers are right: one
// that is the only answer makes a short answer, one among wrong ones a choice.
void ParseAnswers(const Marked& block, GiftQuestion& q, bool html) {
  std::vector<Answer> answers;
  for (std::size_t i = 0; i < block.s.size(); ++i) {
    if (block.Is(i, '=') || block.Is(i, '~')) {
      answers.push_back(Answer{block.s[i] == '=', {}});
      continue;
    }
    if (answers.empty()) {
      // Text before the first "=" or "~" belongs to no answer; blanks there are harmless.
      if (!Blank(block.s[i])) return Other(q, "unbekannte Antwortform");
      continue;
    }
    // The flags are copied too, as the searches for "%" and "#" below depend on them.
    answers.back().text.Add(block.s[i], block.literal[i]);
  }
  int right = 0;
  for (Answer& a : answers) {
    if (!DropPlainWeight(a.text, a.right)) return Other(q, "Antworten mit Teilpunkten");
    DropAnswerFeedback(a.text, q);
    if (a.right) ++right;
  }
  if (answers.empty()) return Other(q, "Aufsatz (keine Antworten)");
  // There is at least one answer here, so this means that none began with "~".
  const bool allRight = right == static_cast<int>(answers.size());
  if (allRight) {
    if (answers.size() > 1) return Other(q, "Kurzantwort mit mehreren richtigen Antworten");
    std::string text = TextOf(answers[0].text, html);
    std::string answer;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // GIFT platforms use "*" as a wildcard in short answers and "\*" for the character itself.
      // Unescape leaves that pair alone, so its backslash is dropped here: "2\*3" gives "2*3".
      if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '*') continue;
      answer += text[i];
    }
    q.kind = GiftQuestion::kShortAnswer;
    q.answer = answer;
    return;
  }
  // The bank stores one right choice, so none or several cannot be taken over.
  if (right != 1) return Other(q, "Mehrfachauswahl mit " + std::to_string(right) + " richtigen Antworten");
  q.kind = GiftQuestion::kChoice;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    q.choices.push_back(TextOf(answers[i].text, html));
    // Counted from 1, as Build writes it into the solution.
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

void ParseQuestion(const Marked& whole, GiftQuestion& q) {
  Marked m = Trimmed(whole);
  // Without a closing "::" nothing is removed, and the colons stay part of the text.
  if (m.Is(0, ':') && m.Is(1, ':')) {
    std::size_t end = m.FindPair(':', 2);
    if (end != std::string::npos) {
      q.name = TrimmedText(m.Sub(2, end).s);
      m = Trimmed(m.Sub(end + 2, m.s.size()));
    }
  }
  bool html = false, formatMark = false;
  if (m.Is(0, '[')) {
    std::size_t close = m.Find(']');
    if (close != std::string::npos) {
      std::string format = m.Sub(1, close).s;
      // Only a known format name is taken off; a text that begins with "[1]" keeps its bracket. Of
      // these formats, just html changes how the text is read.
      if (format == "html" || format == "moodle" || format == "plain" || format == "markdown") {
        html = format == "html";
        formatMark = true;
        m = m.Sub(close + 1, m.s.size());
      }
    }
  }
  const std::size_t open = m.Find('{');
  if (open == std::string::npos) {
    q.text = TextOf(m, html);
    return Other(q, "Beschreibung ohne Antworten");
  }
  const std::size_t close = m.Find('}', open);
  if (close == std::string::npos) {
    q.text = TextOf(m.Sub(0, open), html);
    return Other(q, "Antwortblock ohne \"}\"");
  }
  q.text = TextOf(m.Sub(0, open), html, formatMark);
  // Anything but blanks after the answers means a gap in the middle of a sentence, which the bank
  // cannot show.
  if (!Trimmed(m.Sub(close + 1, m.s.size())).s.empty()) return Other(q, "Lückentext (Text nach den Antworten)");
  Marked block = m.Sub(open + 1, close);
  // The general feedback follows the last "####".
  for (std::size_t i = block.s.size(); i >= 4; --i)
    if (block.Is(i - 4, '#') && block.Is(i - 3, '#') && block.Is(i - 2, '#') && block.Is(i - 1, '#')) {
      // i is the position right after the mark. The feedback must be cut off before the answers
      // are examined, or a "=" or "~" in it would start an answer.
      q.generalFeedback = TextOf(block.Sub(i, block.s.size()), html, true);
      block = block.Sub(0, i - 4);
      break;
    }
  block = Trimmed(block);
  if (block.s.empty()) return Other(q, "Aufsatz (keine Antworten)");
  // Tested after the general feedback is gone: in "{####Text}" the leading "#" would otherwise
  // look like a number question.
  if (block.Is(0, '#')) return ParseNumerical(block, q);
  for (std::size_t i = 0; i + 1 < block.s.size(); ++i)
    if (block.Is(i, '-') && block.Is(i + 1, '>')) return Other(q, "Zuordnung");
  // Feedback may follow the word directly, so "T#Gut" still counts as true.
  std::string word = block.s.substr(0, block.Find('#') == std::string::npos ? block.s.size() : block.Find('#'));
  word = TrimmedText(word);
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (word == "T" || word == "TRUE" || word == "F" || word == "FALSE") {
    q.kind = GiftQuestion::kTrueFalse;
    q.truth = word[0] == 'T';
    // Works on a copy, as only the note about dropped feedback is wanted here.
    Marked feedback = block;
    DropAnswerFeedback(feedback, q);
    return;
  }
  ParseAnswers(block, q, html);
}

}  // namespace

// The last category holds until the next one, while a parameter comment serves only the block it
// stands in or directly before.
std::vector<GiftQuestion> ParseGift(std::string_view utf8) {
  if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
  std::vector<GiftQuestion> out;
  std::string category;
  std::vector<std::string> lines;
  std::optional<GiftParameters> parameters;
  int firstLine = 0, lineNumber = 0;

  auto finishBlock = [&] {
    if (!lines.empty()) {
      std::string joined;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
      }
      std::string head = TrimmedText(joined);
      if (head.rfind("$CATEGORY:", 0) == 0) {
        // Skips the 10 characters of "$CATEGORY:".
        category = TrimmedText(head.substr(10));
      } else {
        GiftQuestion q;
        q.line = firstLine;
        q.category = category;
        q.parameters = parameters;
        ParseQuestion(Unescape(joined), q);
        out.push_back(std::move(q));
      }
    }
    lines.clear();
    // Runs at each empty line, so a parameter comment separated from its question by one is lost.
    parameters.reset();
    firstLine = 0;
  };

  std::size_t pos = 0;
  // "<=" lets a text that ends in a line end give one last empty line; the loop leaves at the line
  // without a line end.
  while (pos <= utf8.size()) {
    std::size_t nl = utf8.find('\n', pos);
    std::string_view line = utf8.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    const std::string trimmed = TrimmedText(line);
    if (trimmed.empty()) {
      finishBlock();
    } else if (trimmed.rfind("//", 0) == 0) {
      // Other comments are passed over; neither kind ends a block, so one may stand between the
      // lines of a question.
      if (auto p = ParseParameters(trimmed)) parameters = p;
    } else {
      if (lines.empty()) firstLine = lineNumber;
      // The untrimmed line is kept, because blanks at its start can be an indent that TextOf
      // preserves.
      lines.emplace_back(line);
    }
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  // The last question need not be followed by an empty line.
  finishBlock();
  return out;
}

}  // namespace exchange
