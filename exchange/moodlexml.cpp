#include "exchange/moodlexml.h"

#include <array>

#include "exchange/picture.h"
#include "exchange/utf8.h"

namespace exchange {

namespace {

// A CP437 text as UTF-8, its & < > " ' made entities levels times over (2
// for text of an HTML text that is itself the text of an XML element);
// runs of other ASCII go in at once.
void AppendXmlCp437(std::string& out, std::string_view cp437, int levels) {
  static constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = true;
    for (char c : {'&', '<', '>', '"', '\''}) plain[static_cast<unsigned char>(c)] = false;
    return plain;
  }();
  AppendCp437(out, cp437, kPlain, [levels](char c, std::string& o) {
    o += '&';
    for (int l = 1; l < levels; ++l) o += "amp;";
    o += c == '&' ? "amp;" : c == '<' ? "lt;" : c == '>' ? "gt;" : c == '"' ? "quot;" : "apos;";
  });
}

// <tag format="html"><text> ... </text>, the text the <pre> of the lines
// (<pre> keeps the lines and columns of the screen), HTML escaped once more
// as the text of an XML element; extraHtml (already HTML) follows the lines.
void AppendHtmlElement(std::string& out, std::string_view tag, const std::vector<std::string>& cp437Lines,
                       std::string_view extraHtml = {}, std::string_view extraElements = {}) {
  out += "    <";
  out += tag;
  out += " format=\"html\">\n      <text>";
  if (!cp437Lines.empty()) {
    out += "&lt;pre&gt;";
    for (std::size_t i = 0; i < cp437Lines.size(); ++i) {
      if (i > 0) out += '\n';
      AppendXmlCp437(out, cp437Lines[i], 2);
    }
    out += "&lt;/pre&gt;";
  }
  out += XmlEscape(extraHtml);
  out += "</text>\n";
  out += extraElements;
  out += "    </";
  out += tag;
  out += ">\n";
}

// An answer whose <text> is textElement as it stands in the XML.
void AppendAnswer(std::string& out, int fraction, std::string_view textElement, std::string_view format,
                  std::string_view extra = {}) {
  out += "    <answer fraction=\"";
  out += std::to_string(fraction);
  out += "\" format=\"";
  out += format;
  out += "\">\n      <text>";
  out += textElement;
  out += "</text>\n      <feedback format=\"html\">\n        <text></text>\n      </feedback>\n";
  out += extra;
  out += "    </answer>\n";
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
  AppendXmlCp437(out, q.name, 1);
  out += "</text>\n    </name>\n";
  if (!q.picture.empty() && !png.empty()) {
    // The picture is beside the text: the key that shows it in the
    // trainer means nothing there.
    const std::string fileName = XmlEscape(Utf8(q.picture)) + ".png";
    AppendHtmlElement(out, "questiontext", WithoutPictureKey(q.text),
                      "<p><img src=\"@@PLUGINFILE@@/" + fileName + "\" alt=\"" + XmlEscape(Utf8(q.picture)) + "\" /></p>",
                      "      <file name=\"" + fileName + "\" path=\"/\" encoding=\"base64\">" + Base64(png) + "</file>\n");
  } else {
    AppendHtmlElement(out, "questiontext", q.text);
  }
  AppendHtmlElement(out, "generalfeedback", q.explanation);
  out += "    <defaultgrade>";
  out += std::to_string(q.points);
  out += "</defaultgrade>\n    <penalty>0.3333333</penalty>\n    <hidden>0</hidden>\n";
  switch (q.kind) {
    case QuestionKind::kChoice: {
      // The choices keep their numbers: explanations refer to them.
      out +=
          "    <single>true</single>\n    <shuffleanswers>false</shuffleanswers>\n"
          "    <answernumbering>123</answernumbering>\n";
      for (const char* feedback : {"correctfeedback", "partiallycorrectfeedback", "incorrectfeedback"})
        AppendHtmlElement(out, feedback, {});
      std::string text;
      for (std::size_t i = 0; i < q.choices.size(); ++i) {
        text.clear();
        AppendXmlCp437(text, q.choices[i], 2);
        AppendAnswer(out, static_cast<int>(i) + 1 == q.rightChoice ? 100 : 0, text, "html");
      }
      break;
    }
    case QuestionKind::kTrueFalse:
      AppendAnswer(out, q.truth ? 100 : 0, "true", "moodle_auto_format");
      AppendAnswer(out, q.truth ? 0 : 100, "false", "moodle_auto_format");
      break;
    case QuestionKind::kNumerical:
      AppendAnswer(out, 100, q.answer, "moodle_auto_format",
                   "      <tolerance>" + options.tolerance + "</tolerance>\n");
      out +=
          "    <unitgradingtype>0</unitgradingtype>\n    <unitpenalty>0.1000000</unitpenalty>\n"
          "    <showunits>3</showunits>\n    <unitsleft>0</unitsleft>\n";
      break;
    case QuestionKind::kShortAnswer:
      out += options.caseMatters ? "    <usecase>1</usecase>\n" : "    <usecase>0</usecase>\n";
      AppendAnswer(out, 100, XmlEscape(WildcardEscaped(Utf8(q.answer))), "moodle_auto_format");
      break;
  }
  out += "  </question>\n";
}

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
