// The UTF-8 form in which konfig lets a text file of the installation be
// edited (in the user's editor, or converted on the command line), and the
// way back to code page 437 with CR LF.  The way back refuses what the
// file could not hold: a character without a CP437 form, and a character
// whose byte the readers of the suite take for something else, 26 as the
// end of the file, 13 or 10 inside a line as a line end.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace konfig {

// CP437 text with CR LF (or LF) line ends -> UTF-8 with LF line ends.
// Every other byte keeps its picture: 1..31 and 127 become the glyphs the
// screens show (§ ¶ • ↑ → ...), so the way back gives the same bytes; a
// byte 26 shows as →, a CR that ends no line as ♪.
std::string ForEditing(std::string_view cp437);

enum class Refusal { kNone, kNoCp437Form, kNotUtf8, kEndOfFile, kLineEnd };

// One place the file could not hold: its line (from 1), what is wrong and
// the character.
struct EditFault {
  Refusal refusal = Refusal::kNone;
  int line = 0;
  char32_t character = 0;
};

// A refusal lists this many faults at most; the rest are counted.
inline constexpr std::size_t kListedFaults = 20;

// The edited UTF-8 text -> CP437 with CR LF line ends.  Every fault is
// found at once: the first kListedFaults in file order (a character that
// comes again on the same line counts once), the others counted in
// moreFaults.  With a fault, cp437 is not usable.
struct EditedText {
  std::string cp437;
  std::vector<EditFault> faults;
  long moreFaults = 0;
  bool Refused() const { return !faults.empty(); }
};
EditedText FromEditing(std::string_view utf8);

// Where a refusal is shown: on the terminal (UTF-8, so the character
// itself: "ZEILE 3: € (EURO-ZEICHEN) FEHLT IN CP437 - STATT DESSEN: EUR"),
// or on the screen (CP437, which cannot show such a character: it is named,
// "ZEILE 3: EURO-ZEICHEN FEHLT IN CP437 - STATT DESSEN: EUR", or given by
// its code point, "ZEILE 3: ZEICHEN U+1F600 FEHLT IN CP437").
enum class Shown { kTerminal, kScreen };

// One fault for the user, with what to write instead where there is a
// common replacement, in the encoding of where it is shown.
std::string FaultText(const EditFault& fault, Shown shown);
// A refusal in one line (CP437): how many places the file cannot hold.
std::string RefusalText(const EditedText& edited);
// Every fault of a refusal, one line each, and a last line with the count
// of those beyond the list.
std::vector<std::string> RefusalLines(const EditedText& edited, Shown shown);

}  // namespace konfig
