/*
 * Converts text between code page 437 and UTF-8 and words the refusal when the way back fails.
 * ForEditing turns bytes into characters through the table and refuses nothing. FromEditing
 * decodes one character at a time, collecting bytes until the first fault and from then on only
 * faults, so one pass covers the whole text. FaultText, RefusalText and RefusalLines word the
 * resulting faults, with names and replacements from kNames. A fault's line is built in UTF-8 and
 * turned into code page 437 at the end, for the screen only.
 */
#include "tools/konfig/edittext.h"

#include <cstdio>

#include "services/cp437.h"
#include "services/strings.h"

namespace konfig {

namespace {

constexpr char kEndOfFile = 26;

std::string CodePoint(char32_t cp) {
  char text[16];
  // At least four hex digits, more when needed: 0x20AC gives U+20AC, 0x1F600 gives U+1F600. Even
  // eight digits fit the 16 bytes.
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// Characters a text often holds that code page 437 lacks, with their
// names and what to write instead where there is a common choice.  A
// name and its replacement fit a line of the screen together (at most 33
// characters).
struct CharacterName {
  char32_t character;
  const char* name;
  const char* instead;  // nullptr: no common replacement
};

constexpr CharacterName kNames[] = {
    {0x20AC, "EURO-ZEICHEN", "EUR"},
    {0x2013, "HALBGEVIERTSTRICH", "-"},
    {0x2014, "GEVIERTSTRICH", "-"},
    {0x2212, "MINUSZEICHEN", "-"},
    {0x2010, "BINDESTRICH", "-"},
    {0x2011, "GESCHÜTZTER BINDESTRICH", "-"},
    {0x00AD, "WEICHER TRENNSTRICH", nullptr},
    {0x201E, "ANFÜHRUNGSZEICHEN UNTEN", "\""},
    {0x201C, "ANFÜHRUNGSZEICHEN OBEN", "\""},
    {0x201D, "ANFÜHRUNGSZEICHEN RECHTS", "\""},
    {0x201A, "KOMMA-ANFÜHRUNGSZEICHEN", "'"},
    {0x2018, "APOSTROPH LINKS", "'"},
    {0x2019, "APOSTROPH", "'"},
    {0x00B4, "AKUT-AKZENT", "'"},
    {0x2039, "WINKELZEICHEN LINKS", "<"},
    {0x203A, "WINKELZEICHEN RECHTS", ">"},
    {0x2026, "AUSLASSUNGSPUNKTE", "..."},
    {0x00D7, "MALZEICHEN", "x"},
    {0x2030, "PROMILLEZEICHEN", "o/oo"},
    {0x00B3, "HOCHGESTELLTE DREI", "^3"},
    {0x00A9, "COPYRIGHT-ZEICHEN", "(C)"},
    {0x00AE, "ZEICHEN EINGETRAGENE MARKE", "(R)"},
    {0x2122, "MARKENZEICHEN", "(TM)"},
    {0x2009, "SCHMALES LEERZEICHEN", "' '"},
    {0x202F, "SCHMALES FESTES LEERZEICHEN", "' '"},
    {0x200B, "UNSICHTBARES LEERZEICHEN", nullptr},
    {0xFEFF, "BYTE-ORDER-MARK", nullptr},
    {0xFFFD, "ERSATZZEICHEN", nullptr},
    {0x2192, "PFEIL NACH RECHTS", "->"},
};

const CharacterName* NameOf(char32_t character) {
  for (const CharacterName& n : kNames)
    if (n.character == character) return &n;
  return nullptr;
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
    // LF and NUL go out as they are, past the table; an LF sent through it would become a glyph
    // and the line end would be lost.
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
  auto fault = [&](Refusal why, char32_t cp) {
    for (auto f = out.faults.rbegin(); f != out.faults.rend() && f->line == line; ++f)
      if (f->refusal == why && (f->character == cp || why == Refusal::kNotUtf8)) return;
    if (out.faults.size() < kListedFaults)
      out.faults.push_back({why, line, cp});
    else
      ++out.moreFaults;
  };
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // DecodeUtf8 moves pos on, so start is kept to look at the raw bytes behind a U+FFFD.
    const std::size_t start = pos;
    const char32_t cp = services::DecodeUtf8(utf8, pos);
    if (cp == U'\r' && pos < utf8.size() && utf8[pos] == '\n') continue;  // CR LF: the LF writes both
    if (cp == U'\n') {
      out.cp437 += "\r\n";
      ++line;
      continue;
    }
    // The tests below look at the byte, not the character: → would become byte 26 and is refused
    // as an end of file, although code page 437 has a picture for it.
    const int c = services::UnicodeToCp437(cp);
    if (cp == 0xFFFD && !IsWrittenReplacement(utf8, start, pos))
      fault(Refusal::kNotUtf8, cp);
    else if (c < 0)
      fault(Refusal::kNoCp437Form, cp);
    else if (c == kEndOfFile)
      fault(Refusal::kEndOfFile, cp);
    else if (c == '\r' || c == '\n')
      fault(Refusal::kLineEnd, cp);
    else if (!out.Refused())
      out.cp437.push_back(static_cast<char>(c));
  }
  // The bytes collected before the first fault are dropped, so no caller can store a text cut off
  // there.
  if (out.Refused()) out.cp437.clear();
  return out;
}

std::string FaultText(const EditFault& fault, Shown shown) {
  const std::string line = "ZEILE " + std::to_string(fault.line) + ": ";
  const std::string code = CodePoint(fault.character);
  const CharacterName* known = NameOf(fault.character);
  const std::string instead = known && known->instead ? " - STATT DESSEN: " + std::string(known->instead) : "";
  std::string text;
  switch (fault.refusal) {
    case Refusal::kNone: return {};
    case Refusal::kNotUtf8:
      text = line + "KEIN GÜLTIGES UTF-8";
      break;
    case Refusal::kNoCp437Form: {
      std::string character;
      if (shown == Shown::kTerminal) {
        services::AppendUtf8(character, fault.character);
        character += " (" + std::string(known ? known->name : code.c_str()) + ")";
      } else {
        character = known ? std::string(known->name) : "ZEICHEN " + code;
      }
      text = line + character + " FEHLT IN CP437" + instead;
      break;
    }
    case Refusal::kEndOfFile:
    case Refusal::kLineEnd: {
      std::string glyph;
      // The index cannot be negative: FromEditing sets these two refusals only where the byte was
      // 26, 13 or 10. For → the line reads ZEICHEN '→' (U+2192) WIRD BYTE 26 = DATEIENDE - STATT
      // DESSEN: ->.
      services::AppendUtf8(glyph, services::kCp437ToUnicode[services::UnicodeToCp437(fault.character)]);
      text = line + "ZEICHEN '" + glyph + "' (" + code + ") WIRD BYTE " +
             std::to_string(services::UnicodeToCp437(fault.character)) +
             (fault.refusal == Refusal::kEndOfFile ? " = DATEIENDE" : " = ZEILENENDE") + instead;
      break;
    }
  }
  return shown == Shown::kScreen ? services::Utf8ToCp437(text) : text;
}

std::string RefusalText(const EditedText& edited) {
  // Listed and merely counted faults together: 20 in the list and 5 in moreFaults give 25.
  const long total = static_cast<long>(edited.faults.size()) + edited.moreFaults;
  return "CODEPAGE 437 KANN " + services::CountText(total, "STELLE", "STELLEN") + " NICHT AUFNEHMEN";
}

std::vector<std::string> RefusalLines(const EditedText& edited, Shown shown) {
  // With kListedFaults at 20 this makes at most 21 lines, just what konfig's edit screen has room
  // for above its message on row 22.
  std::vector<std::string> lines;
  for (const EditFault& f : edited.faults) lines.push_back(FaultText(f, shown));
  if (edited.moreFaults > 0)
    lines.push_back("... UND " + services::CountText(edited.moreFaults, "WEITERE STELLE", "WEITERE STELLEN"));
  return lines;
}

}  // namespace konfig
