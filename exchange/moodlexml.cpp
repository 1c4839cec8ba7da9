/*
 * Builds the Moodle XML text of a bank by appending to one string. MoodleDocument puts a category
 * question ahead of the questions of each topic, since Moodle files what follows under the last
 * category. WriteQuestion writes the elements common to the kinds, then those of the question's
 * own kind. HTML content is escaped twice, as HTML and again as XML text, while names and short
 * answers are plain text and escaped once.
 */
#include "exchange/moodlexml.h"

#include "exchange/picture.h"
#include "exchange/utf8.h"

namespace exchange {

namespace {

// Escapes for HTML only; HtmlElement adds the XML layer, so "<" ends up as "&amp;lt;". No lines
// give an empty string, not an empty <pre>, so a question without explanation gets an empty
// feedback element.
std::string Preformatted(const std::vector<std::string>& cp437Lines) {
  if (cp437Lines.empty()) return {};
  std::string html = "<pre>";
  for (std::size_t i = 0; i < cp437Lines.size(); ++i) {
    if (i > 0) html += '\n';
    html += XmlEscape(Utf8(cp437Lines[i]));
  }
  return html + "</pre>";
}

// <tag format="html"><text>html</text>[extra]</tag>, the HTML escaped
// once more as the text of an XML element.
std::string HtmlElement(std::string_view tag, std::string_view html, std::string_view extra = {}) {
  return "    <" + std::string(tag) + " format=\"html\">\n      <text>" + XmlEscape(html) + "</text>\n" +
         std::string(extra) + "    </" + std::string(tag) + ">\n";
}

// textElement goes in as it stands, so the caller must have escaped it, twice for HTML. extra
// lands after the feedback and carries the tolerance of numerical answers.
std::string Answer(int fraction, std::string_view textElement, std::string_view format, std::string_view extra = {}) {
  return "    <answer fraction=\"" + std::to_string(fraction) + "\" format=\"" + std::string(format) +
         "\">\n      <text>" + std::string(textElement) +
         "</text>\n      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n" + std::string(extra) +
         "    </answer>\n";
}

void WriteQuestion(std::string& out, const ExportQuestion& q, std::string_view tolerance,
                   const std::map<std::string, std::string>& pictures) {
  const char* type = q.kind == QuestionKind::kChoice      ? "multichoice"
                     : q.kind == QuestionKind::kNumerical ? "numerical"
                                                          : "shortanswer";
  out += "  <question type=\"" + std::string(type) + "\">\n";
  out += "    <name>\n      <text>" + XmlEscape(Utf8(q.name)) + "</text>\n    </name>\n";
  std::string html = Preformatted(q.text), file;
  // The map is searched with the name as the bank holds it, before conversion to UTF-8. Without a
  // PNG both the image tag and the file element are left out, so no link points to a file that is
  // absent.
  if (auto png = pictures.find(q.picture); !q.picture.empty() && png != pictures.end()) {
    // Escaped once here, which is enough for the file element. The copy in the HTML is escaped
    // again by HtmlElement: "A&B" becomes "A&amp;B" there and "A&amp;amp;B" here in the text, and
    // both decode to the same name.
    const std::string fileName = XmlEscape(Utf8(q.picture)) + ".png";
    html += "<p><img src=\"@@PLUGINFILE@@/" + fileName + "\" alt=\"" + XmlEscape(Utf8(q.picture)) + "\" /></p>";
    file = "      <file name=\"" + fileName + "\" path=\"/\" encoding=\"base64\">" + Base64(png->second) + "</file>\n";
  }
  out += HtmlElement("questiontext", html, file);
  out += HtmlElement("generalfeedback", Preformatted(q.explanation));
  out += "    <defaultgrade>" + std::to_string(q.points) + "</defaultgrade>\n";
  out += "    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n";
  switch (q.kind) {
    case QuestionKind::kChoice:
      // The choices keep their numbers: explanations refer to them.
      out +=
          "    <single>true</single>\n    <shuffleanswers>false</shuffleanswers>\n"
          "    <answernumbering>123</answernumbering>\n";
      out += HtmlElement("correctfeedback", "") + HtmlElement("partiallycorrectfeedback", "") +
             HtmlElement("incorrectfeedback", "");
      // Answer adds no escaping, so both layers are applied here. The right choice gets the full
      // 100 percent, the others 0.
      for (std::size_t i = 0; i < q.choices.size(); ++i)
        out += Answer(static_cast<int>(i) + 1 == q.rightChoice ? 100 : 0, XmlEscape(XmlEscape(Utf8(q.choices[i]))),
                      "html");
      break;
    case QuestionKind::kNumerical:
      out +=
          Answer(100, q.answer, "moodle_auto_format", "      <tolerance>" + std::string(tolerance) + "</tolerance>\n");
      out +=
          "    <unitgradingtype>0</unitgradingtype>\n    <unitpenalty>0.1000000</unitpenalty>\n"
          "    <showunits>3</showunits>\n    <unitsleft>0</unitsleft>\n";
      break;
    case QuestionKind::kShortAnswer:
      // A usecase of 0 makes Moodle ignore upper and lower case in the answer.
      out += "    <usecase>0</usecase>\n";
      out += Answer(100, XmlEscape(WildcardEscaped(Utf8(q.answer))), "moodle_auto_format");
      break;
  }
  out += "  </question>\n";
}

}  // namespace

std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Each input byte is looked at once, so the "&" of an entity just written is not escaped again.
  // Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string MoodleDocument(const ExportBank& bank, std::string_view tolerance,
                           const std::map<std::string, std::string>& pictures) {
  std::string out(kMoodleMark);
  out += "<quiz>\n";
  for (const ExportTopic& topic : bank.topics) {
    out += "  <question type=\"category\">\n    <category>\n      <text>" + XmlEscape(CategoryPath(topic.title)) +
           "</text>\n    </category>\n  </question>\n";
    for (const ExportQuestion& q : topic.questions) WriteQuestion(out, q, tolerance, pictures);
  }
  return out + "</quiz>\n";
}

}  // namespace exchange
