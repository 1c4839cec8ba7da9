#include "exchange/giftwrite.h"

#include <array>

#include "exchange/utf8.h"

namespace exchange {

namespace {

void AppendEscaped(std::string& out, std::string_view utf8) {
  for (char c : utf8) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (kGiftSpecial.find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
}

// The bytes that go into GIFT as they are: printable ASCII but the special
// characters.
constexpr auto kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 0x20; b < 0x7F; ++b) plain[static_cast<std::size_t>(b)] = kGiftSpecial.find(static_cast<char>(b)) == std::string_view::npos;
  return plain;
}();

// A CP437 text as UTF-8 with the GIFT special characters escaped; runs of
// plain ASCII go in at once.
void AppendEscapedCp437(std::string& out, std::string_view cp437) {
  AppendCp437(out, cp437, kPlain, [](char c, std::string& o) {
    o += '\\';
    o += c;
  });
}

void AppendLines(std::string& out, const std::vector<std::string>& cp437Lines) {
  for (std::size_t i = 0; i < cp437Lines.size(); ++i) {
    if (i > 0) out += "\\n";
    AppendEscapedCp437(out, cp437Lines[i]);
  }
}

// An answer or explanation that begins with what reads as a format mark
// ("[html] ...") gets "[plain]" before it, so that the mark is text.
void AppendFormatSafe(std::string& out, std::string_view cp437) {
  const std::size_t first = cp437.find_first_not_of(' ');
  if (first != std::string_view::npos && cp437[first] == '[') out += "[plain]";
}

// A parameter as the comment carries it: digits and points only, "-" for
// a blank field (or one the comment cannot carry).
std::string_view ParameterText(const std::string& p) {
  if (p.empty() || p.find_first_not_of("0123456789.") != std::string::npos) return "-";
  return p;
}

}  // namespace

std::string GiftEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + 8);
  AppendEscaped(out, utf8);
  return out;
}

void AppendGiftHead(std::string& out) {
  out += kGiftMark;
  out += "\n// Vor jeder Frage: ihre Nummer, Punkte, Fragezeilen, Eingabelänge und Auswahl in der Fragenbank.\n\n";
}

void AppendGiftCategory(std::string& out, std::string_view cp437Title) {
  out += "$CATEGORY: ";
  out += CategoryPath(cp437Title);
  out += "\n\n";
}

void AppendGiftQuestion(std::string& out, const ExportQuestion& q, std::string_view tolerance) {
  out += "// Frage ";
  out += std::to_string(q.number);
  out += ": Punkte ";
  out += std::to_string(q.points);
  out += ", Fragezeilen ";
  out += ParameterText(q.questionLines);
  out += ", Eingabelänge ";
  out += ParameterText(q.answerLength);
  out += ", Auswahl ";
  out += ParameterText(q.highestChoice);
  out += '\n';
  if (!q.picture.empty()) {
    out += "// Bild: ";
    out += Utf8(q.picture);
    out += ".PCX\n";
  }
  out += "::";
  AppendEscapedCp437(out, q.name);
  out += "::[plain]";
  AppendLines(out, q.text);
  out += " {\n";
  switch (q.kind) {
    case QuestionKind::kChoice:
      for (std::size_t i = 0; i < q.choices.size(); ++i) {
        out += static_cast<int>(i) + 1 == q.rightChoice ? "\t=" : "\t~";
        AppendFormatSafe(out, q.choices[i]);
        AppendEscapedCp437(out, q.choices[i]);
        out += '\n';
      }
      break;
    case QuestionKind::kTrueFalse:
      out += q.truth ? "\tTRUE\n" : "\tFALSE\n";
      break;
    case QuestionKind::kNumerical:
      out += "\t#";
      out += q.answer;
      if (tolerance != "0") {
        out += ':';
        out += tolerance;
      }
      out += '\n';
      break;
    case QuestionKind::kShortAnswer:
      out += "\t=";
      AppendFormatSafe(out, q.answer);
      AppendEscaped(out, WildcardEscaped(Utf8(q.answer)));
      out += '\n';
      break;
  }
  if (!q.explanation.empty()) {
    out += "\t####";
    AppendFormatSafe(out, q.explanation[0]);
    AppendLines(out, q.explanation);
    out += '\n';
  }
  out += "}\n\n";
}

}  // namespace exchange
