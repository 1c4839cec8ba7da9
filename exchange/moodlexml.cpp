#include "exchange/moodlexml.h"

#include "exchange/picture.h"
#include "exchange/utf8.h"

namespace exchange {

namespace {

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

std::string Answer(int fraction, std::string_view textElement, std::string_view format, std::string_view extra = {}) {
  return "    <answer fraction=\"" + std::to_string(fraction) + "\" format=\"" + std::string(format) +
         "\">\n      <text>" + std::string(textElement) +
         "</text>\n      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n" + std::string(extra) +
         "    </answer>\n";
}

}  // namespace

void AppendMoodleQuestion(std::string& out, const ExportQuestion& q, const MoodleOptions& options,
                          std::string_view png) {
  const char* type = q.kind == QuestionKind::kChoice      ? "multichoice"
                     : q.kind == QuestionKind::kTrueFalse ? "truefalse"
                     : q.kind == QuestionKind::kNumerical ? "numerical"
                                                          : "shortanswer";
  out += "  <question type=\"";
  out += type;
  out += "\">\n    <name>\n      <text>";
  out += XmlEscape(Utf8(q.name));
  out += "</text>\n    </name>\n";
  std::string html, file;
  if (!q.picture.empty() && !png.empty()) {
    // The picture is beside the text: the key that shows it in the
    // trainer means nothing there.
    html = Preformatted(WithoutPictureKey(q.text));
    const std::string fileName = XmlEscape(Utf8(q.picture)) + ".png";
    html += "<p><img src=\"@@PLUGINFILE@@/" + fileName + "\" alt=\"" + XmlEscape(Utf8(q.picture)) + "\" /></p>";
    file = "      <file name=\"" + fileName + "\" path=\"/\" encoding=\"base64\">" + Base64(png) + "</file>\n";
  } else {
    html = Preformatted(q.text);
  }
  out += HtmlElement("questiontext", html, file);
  out += HtmlElement("generalfeedback", Preformatted(q.explanation));
  out += "    <defaultgrade>";
  out += std::to_string(q.points);
  out += "</defaultgrade>\n    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n";
  switch (q.kind) {
    case QuestionKind::kChoice:
      // The choices keep their numbers: explanations refer to them.
      out +=
          "    <single>true</single>\n    <shuffleanswers>false</shuffleanswers>\n"
          "    <answernumbering>123</answernumbering>\n";
      out += HtmlElement("correctfeedback", "") + HtmlElement("partiallycorrectfeedback", "") +
             HtmlElement("incorrectfeedback", "");
      for (std::size_t i = 0; i < q.choices.size(); ++i)
        out += Answer(static_cast<int>(i) + 1 == q.rightChoice ? 100 : 0, XmlEscape(XmlEscape(Utf8(q.choices[i]))),
                      "html");
      break;
    case QuestionKind::kTrueFalse:
      out += Answer(q.truth ? 100 : 0, "true", "moodle_auto_format");
      out += Answer(q.truth ? 0 : 100, "false", "moodle_auto_format");
      break;
    case QuestionKind::kNumerical:
      out += Answer(100, q.answer, "moodle_auto_format",
                    "      <tolerance>" + options.tolerance + "</tolerance>\n");
      out +=
          "    <unitgradingtype>0</unitgradingtype>\n    <unitpenalty>0.1000000</unitpenalty>\n"
          "    <showunits>3</showunits>\n    <unitsleft>0</unitsleft>\n";
      break;
    case QuestionKind::kShortAnswer:
      out += options.caseMatters ? "    <usecase>1</usecase>\n" : "    <usecase>0</usecase>\n";
      out += Answer(100, XmlEscape(WildcardEscaped(Utf8(q.answer))), "moodle_auto_format");
      break;
  }
  out += "  </question>\n";
}

std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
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

void AppendMoodleHead(std::string& out) {
  out += kMoodleMark;
  out += "<quiz>\n";
}

void AppendMoodleCategory(std::string& out, std::string_view cp437Title) {
  out += "  <question type=\"category\">\n    <category>\n      <text>";
  out += XmlEscape(CategoryPath(cp437Title));
  out += "</text>\n    </category>\n  </question>\n";
}

void AppendMoodleEnd(std::string& out) { out += "</quiz>\n"; }

}  // namespace exchange
