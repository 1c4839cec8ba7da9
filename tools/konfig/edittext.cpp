/*
 * Translates text between its stored form in code page 437 and the UTF-8 form shown in an editor.
 * ForEditing maps byte by byte and refuses nothing; FromEditing decodes character by character and
 * stops at the first one it must refuse, recording line and character for RefusalText to put into
 * words.
 */
#include "tools/konfig/edittext.h"

#include <cstdio>

#include "services/cp437.h"

namespace konfig {

namespace {

constexpr char kEndOfFile = 26;

std::string CodePoint(char32_t cp) {
  // The longest result is "U+", 8 digits and the end byte, 11 in all.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// A malformed sequence decodes as U+FFFD too; only the three bytes of a
// written U+FFFD are one.
bool IsWrittenReplacement(std::string_view utf8, std::size_t start, std::size_t end) {
  return utf8.substr(start, end - start) == "\xEF\xBF\xBD";
}

}  // namespace

std::string ForEditing(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp437[i]);
    if (b == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;  // the LF ends the line
    // A line feed sent through the table would come out as a glyph, and the line end would be
    // lost.
    if (b == '\n' || b == 0)
      out.push_back(static_cast<char>(b));
    else
      services::AppendUtf8(out, services::kCp437ToUnicode[b]);
  }
  return out;
}

EditedText FromEditing(std::string_view utf8) {
  EditedText out;
  out.cp437.reserve(utf8.size());
  int line = 1;
  // line is captured by reference, so a refusal names the line reached; cp437 then holds only the
  // text before the fault.
  auto refuse = [&](Refusal why, char32_t cp) {
    out.refusal = why;
    out.line = line;
    out.character = cp;
    return out;
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t cp = services::DecodeUtf8(utf8, pos);
    if (cp == U'\r' && pos < utf8.size() && utf8[pos] == '\n') continue;  // CR LF: the LF writes both
    if (cp == U'\n') {
      out.cp437 += "\r\n";
      ++line;
      continue;
    }
    if (cp == 0xFFFD && !IsWrittenReplacement(utf8, start, pos)) return refuse(Refusal::kNotUtf8, cp);
    const int c = services::UnicodeToCp437(cp);
    if (c < 0) return refuse(Refusal::kNoCp437Form, cp);
    // → (U+2192) yields 26 and is refused here, ♪ yields 13 and fails the next test.
    if (c == kEndOfFile) return refuse(Refusal::kEndOfFile, cp);
    if (c == '\r' || c == '\n') return refuse(Refusal::kLineEnd, cp);
    out.cp437.push_back(static_cast<char>(c));
  }
  return out;
}

std::string RefusalText(const EditedText& edited) {
  std::string text = "ZEILE " + std::to_string(edited.line) + ": ";
  const std::string code = CodePoint(edited.character);
  switch (edited.refusal) {
    case Refusal::kNone: return {};
    case Refusal::kNotUtf8: return text + "KEIN GÜLTIGES UTF-8"_cp;
    case Refusal::kNoCp437Form: return text + "ZEICHEN " + code + " HAT KEINE CP437-FORM";
    case Refusal::kEndOfFile:
    case Refusal::kLineEnd: {
      // EditedText keeps no byte, so it is looked up again; both refusals arise only after a
      // successful mapping.
      const int byte = services::UnicodeToCp437(edited.character);
      return text + "ZEICHEN '" + static_cast<char>(byte) + "' (" + code + ") WIRD BYTE " + std::to_string(byte) +
             (edited.refusal == Refusal::kEndOfFile ? " = DATEIENDE" : " = ZEILENENDE");
    }
  }
  return {};
}

}  // namespace konfig
