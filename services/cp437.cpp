/*
 * Converts between UTF-8 and code page 437 for whole strings. Unlike the checked conversion of the
 * install tools, nothing here throws.
 */
#include "services/cp437.h"

namespace services {

// A character without a CP437 form becomes '?', so the result cannot always be turned back.
std::string Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    int c = UnicodeToCp437(DecodeUtf8(utf8, pos));
    out.push_back(c < 0 ? '?' : static_cast<char>(c));
  }
  return out;
}

// The lead byte tells the length and each further byte carries six bits: U+2192 becomes E2 86 92.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Without glyphs, control bytes and 0x7F pass unchanged, which keeps line ends working; with
// glyphs, byte 0 becomes a blank.
std::string Cp437ToUtf8(std::string_view cp437, bool glyphs) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (unsigned char b : cp437) {
    if (!glyphs && (b < 0x20 || b == 0x7F))
      out.push_back(static_cast<char>(b));
    else
      AppendUtf8(out, b == 0 ? U' ' : kCp437ToUnicode[b]);
  }
  return out;
}

}  // namespace services
