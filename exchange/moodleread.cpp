/*
 * Imports a Moodle XML file as a stream, so that only one question at a time is expanded into a
 * tree. ImportMoodle walks the top levels with libxml2's text reader and gives each question node
 * to TakeQuestion, which fills a GiftQuestion and passes it to BankImport. A Reading carries the
 * current category from question to question, and it is also the context through which the read
 * and error callbacks leave their findings. Because a category applies to the questions after it,
 * the nodes must be taken in file order. Errors are reported once the reader has been freed.
 */
#include "exchange/moodleread.h"

#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "exchange/utf8.h"
#include "exchange/bankexport.h"
#include "exchange/htmltext.h"
#include "services/errors.h"

namespace exchange {

namespace {

std::string_view Name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// A null node gives null, and Content turns null into "", so lookups can be nested without testing
// each level: a missing element reads like an empty one.
const xmlNode* Child(const xmlNode* n, std::string_view name) {
  if (!n) return nullptr;
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && Name(c) == name) return c;
  return nullptr;
}

// Unlike Child, this needs a node that is not null.
std::vector<const xmlNode*> Children(const xmlNode* n, std::string_view name) {
  std::vector<const xmlNode*> out;
  for (const xmlNode* c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && Name(c) == name) out.push_back(c);
  return out;
}

std::string Content(const xmlNode* n) {
  if (!n) return {};
  // libxml2 hands out an allocated copy here, so it is copied into a string and then released with
  // xmlFree.
  xmlChar* text = xmlNodeGetContent(n);
  std::string out = text ? reinterpret_cast<const char*>(text) : "";
  xmlFree(text);
  return out;
}

std::string Attribute(const xmlNode* n, const char* name) {
  xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  std::string out = value ? reinterpret_cast<const char*>(value) : "";
  xmlFree(value);
  return out;
}

std::string Trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(" \t\r\n") + 1 - a));
}

// The <text> of an element as the learner reads it, by the element's
// format: HTML and the auto-format become plain text.
std::string TextOf(const xmlNode* element, GiftQuestion& q, bool plainAlways = false) {
  if (!element) return {};
  std::string text = Content(Child(element, "text"));
  const std::string format = Attribute(element, "format");
  if (plainAlways || format == "plain_text" || format == "markdown") return Trim(text);
  // An element without a format, or with one not named here, is judged by its text.
  if (format != "html" && !LooksLikeHtml(text)) return Trim(text);
  // The export's own texts are a <pre> of escaped lines: unwrapping that
  // turns nothing.
  const std::string trimmed = Trim(text);
  std::string_view inner = trimmed;
  // The 11 characters are "<pre>" (5) and "</pre>" (6); a shorter text cannot hold both without
  // overlap.
  if (inner.substr(0, 5) == "<pre>" && inner.size() >= 11 && inner.substr(inner.size() - 6) == "</pre>")
    inner = inner.substr(5, inner.size() - 11);
  // For "<pre>a &lt; b</pre>" the inner text holds no tag, so the flag stays false although the
  // text is unwrapped.
  if (LooksLikeHtml(inner)) q.htmlTurned = true;
  return PlainFromHtml(text);
}

bool Truthy(const std::string& v) { return Trim(v) == "1" || Trim(v) == "true"; }

// The fraction of an answer: 100, 0, or something else (partial credit).
double Fraction(const xmlNode* answer) { return std::strtod(Attribute(answer, "fraction").c_str(), nullptr); }

void Other(GiftQuestion& q, std::string what) {
  q.kind = GiftQuestion::kOther;
  q.otherKind = std::move(what);
}

void ReadAnswers(const xmlNode* question, const std::string& type, GiftQuestion& q) {
  const std::vector<const xmlNode*> answers = Children(question, "answer");
  for (const xmlNode* a : answers)
    if (!Trim(Content(Child(Child(a, "feedback"), "text"))).empty()) q.answerFeedbackDropped = true;
  if (type == "multichoice") {
    // Without a <single> element the question counts as single choice.
    if (const xmlNode* single = Child(question, "single"); single && !Truthy(Content(single)))
      return Other(q, "Mehrfachauswahl (mehrere Antworten wählbar)");
    if (const xmlNode* shuffle = Child(question, "shuffleanswers")) q.fixedOrder = !Truthy(Content(shuffle));
    int right = 0;
    for (const xmlNode* a : answers) {
      const double f = Fraction(a);
      // A missing fraction reads as 0, a wrong answer. Any other value, such as 50 or -25, makes
      // the whole question one the bank cannot hold.
      if (f != 100 && f != 0) return Other(q, "Antworten mit Teilpunkten");
      if (f == 100) {
        ++right;
        // Taken before the choice is appended: with two choices stored, the right one becomes
        // number 3.
        q.rightChoice = static_cast<int>(q.choices.size()) + 1;
      }
      q.choices.push_back(TextOf(a, q));
    }
    if (right != 1) return Other(q, "Mehrfachauswahl mit " + std::to_string(right) + " richtigen Antworten");
    q.kind = GiftQuestion::kChoice;
    return;
  }
  if (type == "truefalse") {
    // The first answer with full marks decides; its text "true" makes the statement true, any
    // other text makes it false.
    for (const xmlNode* a : answers)
      if (Fraction(a) == 100) {
        q.kind = GiftQuestion::kTrueFalse;
        q.truth = Trim(Content(Child(a, "text"))) == "true";
        return;
      }
    return Other(q, "Wahr/Falsch ohne richtige Antwort");
  }
  if (type == "shortanswer") {
    for (const xmlNode* a : answers) {
      const double f = Fraction(a);
      if (f != 100 && f != 0) return Other(q, "Antworten mit Teilpunkten");
      if (f != 100) continue;  // a wrong answer with its feedback
      const std::string text = ShortAnswerText(Trim(Content(Child(a, "text"))));
      // The kind starts as kOther, so kShortAnswer here means that a right answer is already
      // stored and this one is a further one.
      if (q.kind == GiftQuestion::kShortAnswer) {
        q.otherAnswers.push_back(text);
      } else {
        q.kind = GiftQuestion::kShortAnswer;
        q.answer = text;
      }
    }
    if (q.kind != GiftQuestion::kShortAnswer) Other(q, "Kurzantwort ohne richtige Antwort");
    return;
  }
  // numerical
  const xmlNode* right = nullptr;
  for (const xmlNode* a : answers) {
    const double f = Fraction(a);
    if (f == 0 && Trim(Content(Child(a, "text"))) == "*") continue;  // "any other answer"
    // Besides the "*" entry, only one answer with full marks may remain.
    if (f != 100) return Other(q, "Zahl mit Teilpunkten");
    if (right) return Other(q, "Zahl mit mehreren Antworten");
    right = a;
  }
  if (!right) return Other(q, "Zahl ohne richtige Antwort");
  const std::string tolerance = Trim(Content(Child(right, "tolerance")));
  // An empty tolerance, "0" and "0.0" all mean an exact answer and pass.
  if (!tolerance.empty() && std::strtod(tolerance.c_str(), nullptr) != 0) return Other(q, "Zahl mit Toleranz");
  const std::string number = NumberOfSolution(Trim(Content(Child(right, "text"))));
  if (number.empty()) return Other(q, "Zahl, die keine ist");
  q.kind = GiftQuestion::kNumerical;
  q.answer = number;
}

// Holds a reference to the import, which must therefore outlive it. The callbacks get its address
// as their context, so it must stay in place while the reader lives.
struct Reading {
  explicit Reading(BankImport& i, int file) : import(i), fd(file) {}
  BankImport& import;
  std::string category;
  int categoryLine = 0;
  int fd = -1;
  int readError = 0;
  std::string xmlError;
  int xmlErrorLine = 0;
};

// Takes one <question>; false when the import stops.
bool TakeQuestion(Reading& r, const xmlNode* node) {
  const int line = static_cast<int>(xmlGetLineNo(node));
  const std::string type = Attribute(node, "type");
  // A category is written as a question of its own type; it only changes the state for those that
  // follow and is not added to the import.
  if (type == "category") {
    r.category = Trim(Content(Child(Child(node, "category"), "text")));
    r.categoryLine = line;
    return true;
  }
  GiftQuestion q;
  q.line = line;
  q.category = r.category;
  q.categoryLine = r.categoryLine;
  q.name = Trim(Content(Child(Child(node, "name"), "text")));
  const xmlNode* questionText = Child(node, "questiontext");
  q.text = TextOf(questionText, q);
  q.generalFeedback = TextOf(Child(node, "generalfeedback"), q);
  if (const xmlNode* grade = Child(node, "defaultgrade")) {
    const double points = std::strtod(Content(grade).c_str(), nullptr);
    q.parameters = GiftParameters{};
    // Points are rounded to whole numbers, 2.5 to 3. A grade below 1, above 9999 or not a number
    // gives 1.
    q.parameters->points = points >= 1 && points <= 9999 ? static_cast<int>(std::lround(points)) : 1;
  }
  if (type == "multichoice" || type == "truefalse" || type == "shortanswer" || type == "numerical")
    ReadAnswers(node, type, q);
  else if (type == "description")
    Other(q, "Beschreibung ohne Antworten");
  else
    Other(q, "Fragetyp \"" + type + "\", den die Fragenbank nicht kennt");
  // Pictures are noted only for questions of a kind the bank knows; a skipped question needs no
  // note about them.
  if (q.kind != GiftQuestion::kOther && questionText)
    for (const xmlNode* file : Children(questionText, "file"))
      r.import.Note("Zeile " + std::to_string(line) + ": Bild \"" + Attribute(file, "name") +
                    "\" nicht übernommen - die Fragenbank zeigt nur PCX-Bilder aus GRAFIK.DAX");
  return r.import.Add(std::move(q));
}

// libxml2 expects the number of bytes, 0 at the end of the file and -1 on failure. The errno is
// kept so that the report can name the cause; a read interrupted by a signal is repeated.
int ReadFromFd(void* context, char* buffer, int length) {
  auto* r = static_cast<Reading*>(context);
  for (;;) {
    const ssize_t n = ::read(r->fd, buffer, static_cast<std::size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r->readError = errno;
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

void NoteError(void* context, const char* message, xmlParserSeverities severity, xmlTextReaderLocatorPtr locator) {
  auto* r = static_cast<Reading*>(context);
  // Only the first error is kept, since later ones are often just its consequences; warnings are
  // passed over.
  if (!r->xmlError.empty() || (severity != XML_PARSER_SEVERITY_ERROR && severity != XML_PARSER_SEVERITY_VALIDITY_ERROR))
    return;
  r->xmlError = Trim(message ? message : "");
  r->xmlErrorLine = xmlTextReaderLocatorLineNumber(locator);
}

}  // namespace

bool ImportMoodle(int fd, std::vector<std::string>& report, ImportOptions options) {
  BankImport import(options);
  Reading r(import, fd);
  // No close callback is given, so the descriptor stays open and remains the caller's.
  // XML_PARSE_NONET forbids network access.
  xmlTextReaderPtr reader = xmlReaderForIO(ReadFromFd, nullptr, &r, nullptr, nullptr, XML_PARSE_NONET);
  if (!reader) {
    report = {"Der XML-Leser ließ sich nicht anlegen."};
    return false;
  }
  // Set before the first read, so that an error at the very start of the file is noted too.
  xmlTextReaderSetErrorHandler(reader, NoteError, &r);
  bool stopped = false, rootSeen = false;
  int status = xmlTextReaderRead(reader);
  while (status == 1 && !stopped) {
    const int type = xmlTextReaderNodeType(reader);
    const int depth = xmlTextReaderDepth(reader);
    if (type == XML_READER_TYPE_ELEMENT && depth == 0) {
      rootSeen = true;
      const std::string root = reinterpret_cast<const char*>(xmlTextReaderConstName(reader));
      if (root != "quiz") {
        import.Refuse("Zeile " + std::to_string(xmlTextReaderGetParserLineNumber(reader)) +
                      ": abgelehnt - keine Moodle-XML-Datei (sie beginnt mit <" + root + "> statt <quiz>)");
        break;
      }
    } else if (type == XML_READER_TYPE_ELEMENT && depth == 1 &&
               std::string_view(reinterpret_cast<const char*>(xmlTextReaderConstName(reader))) == "question") {
      // Reads the whole question into a tree that belongs to the reader and is valid only until it
      // moves on, so TakeQuestion must copy what it needs.
      const xmlNode* node = xmlTextReaderExpand(reader);
      if (!node) break;
      stopped = !TakeQuestion(r, node);
      // Skips the subtree just handled and already stands on the next node; falling through to the
      // read below would lose that node.
      status = xmlTextReaderNext(reader);
      continue;
    }
    status = xmlTextReaderRead(reader);
  }
  xmlFreeTextReader(reader);
  // The read error comes first because a failed read can also surface as an XML error, and its
  // cause says more. When the import itself stopped the loop, neither XML message is added.
  if (r.readError != 0)
    import.Refuse("Die Datei ist nicht lesbar: " + Utf8(services::ErrorText(services::CodeFromErrno(r.readError))));
  else if (!stopped && (status < 0 || !r.xmlError.empty()))
    import.Refuse("Zeile " + std::to_string(r.xmlErrorLine) + ": abgelehnt - kein gültiges XML" +
                  (r.xmlError.empty() ? std::string() : " (" + r.xmlError + ")"));
  else if (!stopped && !rootSeen)
    import.Refuse("abgelehnt - die Datei enthält kein XML");
  return import.Finish(report);
}

}  // namespace exchange
