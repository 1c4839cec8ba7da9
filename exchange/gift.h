// GIFT, the plain-text question format of learning platforms (UTF-8), as
// the exchange writes and reads it.
//
// Written: a mark line, then per topic a "$CATEGORY:" line and its
// questions, each preceded by a comment with what GIFT has no field for
//   // Frage 2: Punkte 2, Fragezeilen 2, Eingabelänge 6, Auswahl 1
// and, when the question names a picture, "// Bild: NAME.PCX".  Question
// texts are "[plain]" with "\n" between lines; the explanation is the
// general feedback ("####").  The characters ~ = # { } : and the backslash
// are escaped with a backslash everywhere.
#pragma once
#include <string_view>

namespace exchange {

// The first line of every GIFT file the export writes; a file that begins
// with it was written by the export and may be replaced.
inline constexpr std::string_view kGiftMark = "// SAPIENTRON: Fragenbank im GIFT-Format (UTF-8)";

// The characters a backslash escapes ("\n" is a line end besides).
inline constexpr std::string_view kGiftSpecial = "\\~=#{}:";

}  // namespace exchange
