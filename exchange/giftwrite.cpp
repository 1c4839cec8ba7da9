/*
 * Builds one GIFT text by appending to a single string. GiftDocument writes the mark and a note,
 * then for each topic a category line followed by its questions through WriteQuestion; the line
 * has to come first because GIFT applies it to the questions after it. Texts of the bank are
 * converted from CP437 to UTF-8 before GiftEscape sees them.
 */
#include "exchange/giftwrite.h"

#include "exchange/utf8.h"

namespace exchange {

namespace {

std::string JoinedText(const std::vector<std::string>& cp437Lines) {
  std::string text;
  for (std::size_t i = 0; i < cp437Lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += Utf8(cp437Lines[i]);
  }
  return text;
}

// A parameter as the comment carries it: digits and points only, "-" for
// a blank field (or one the comment cannot carry).
std::string ParameterText(const std::string& p) {
  if (p.empty() || p.find_first_not_of("0123456789.") != std::string::npos) return "-";
  return p;
}

void WriteQuestion(std::string& out, const ExportQuestion& q, std::string_view tolerance) {
  out += "// Frage " + std::to_string(q.number) + ": Punkte " + std::to_string(q.points) + ", Fragezeilen " +
         ParameterText(q.questionLines) + ", Eingabelänge " + ParameterText(q.answerLength) + ", Auswahl " +
         ParameterText(q.highestChoice) + "\n";
  if (!q.picture.empty()) out += "// Bild: " + Utf8(q.picture) + ".PCX\n";
  out += "::" + GiftEscape(Utf8(q.name)) + "::[plain]" + GiftEscape(JoinedText(q.text)) + " {\n";
  switch (q.kind) {
    case QuestionKind::kChoice:
      // With rightChoice 2, choices[1] gets "=" and the others "~".
      for (std::size_t i = 0; i < q.choices.size(); ++i)
        out += std::string("\t") + (static_cast<int>(i) + 1 == q.rightChoice ? "=" : "~") +
               GiftEscape(Utf8(q.choices[i])) + "\n";
      break;
    case QuestionKind::kNumerical:
      // Answer 3.5 with tolerance 0.1 gives "#3.5:0.1"; tolerance "0" leaves "#3.5".
      out += "\t#" + q.answer;
      if (tolerance != "0") out += ":" + std::string(tolerance);
      out += "\n";
      break;
    case QuestionKind::kShortAnswer:
      out += "\t=" + GiftEscape(WildcardEscaped(Utf8(q.answer))) + "\n";
      break;
  }
  // "####" opens the general feedback, which GIFT expects after the answers, so this stays last
  // before the brace.
  if (!q.explanation.empty()) out += "\t####" + GiftEscape(JoinedText(q.explanation)) + "\n";
  out += "}\n\n";
}

}  // namespace

std::string GiftEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  for (char c : utf8) {
    // A blank line ends a question in GIFT, so a raw line end must not get through. The backslash
    // written here is not escaped again.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (kGiftSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::string GiftDocument(const ExportBank& bank, std::string_view tolerance) {
  std::string out(kGiftMark);
  out += "\n// Vor jeder Frage: ihre Nummer, Punkte, Fragezeilen, Eingabelänge und Auswahl in der Fragenbank.\n\n";
  for (const ExportTopic& topic : bank.topics) {
    out += "$CATEGORY: " + CategoryPath(topic.title) + "\n\n";
    for (const ExportQuestion& q : topic.questions) WriteQuestion(out, q, tolerance);
  }
  return out;
}

}  // namespace exchange
