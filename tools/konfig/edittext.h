// The UTF-8 form in which konfig lets a text file of the installation be
// edited (in the user's editor, or converted on the command line), and the
// way back to code page 437 with CR LF.  The way back refuses what the
// file could not hold: a character without a CP437 form, and a character
// whose byte the readers of the suite take for something else, 26 as the
// end of the file, 13 or 10 inside a line as a line end.
#pragma once
#include <string>
#include <string_view>

namespace konfig {

// CP437 text with CR LF (or LF) line ends -> UTF-8 with LF line ends.
// Every other byte keeps its picture: 1..31 and 127 become the glyphs the
// screens show (§ ¶ • ↑ → ...), so the way back gives the same bytes; a
// byte 26 shows as →, a CR that ends no line as ♪.
std::string ForEditing(std::string_view cp437);

enum class Refusal { kNone, kNoCp437Form, kNotUtf8, kEndOfFile, kLineEnd };

// The edited UTF-8 text -> CP437 with CR LF line ends.  On a refusal,
// line (from 1) and character name the first fault and cp437 is not
// usable.
struct EditedText {
  std::string cp437;
  Refusal refusal = Refusal::kNone;
  int line = 0;
  char32_t character = 0;
};
EditedText FromEditing(std::string_view utf8);

// The fault of a refused text for the user (CP437, at most 66
// characters): the line and the character.
std::string RefusalText(const EditedText& edited);

}  // namespace konfig
