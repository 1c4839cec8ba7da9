/*
 * Turns HTML into plain text and judges whether a text is HTML at all. PlainFromHtml walks the
 * fragment once from left to right, dropping tags and comments and writing line ends, and passes
 * the result to DecodeEntities only afterwards. That order matters: an escaped "&lt;b&gt;" comes
 * out as the text "<b>" and is not removed as a tag. LooksLikeHtml is a separate test that changes
 * nothing, and no function keeps state between calls.
 */
#include "exchange/htmltext.h"

#include <algorithm>

#include "services/cp437.h"

namespace exchange {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A character reference "&#228;" or "&#xE4;" at s[i]: its code point and
// length, or 0.
std::size_t CharacterReference(std::string_view s, std::size_t i, char32_t& cp) {
  std::size_t k = i + 2;
  const bool hex = k < s.size() && (s[k] == 'x' || s[k] == 'X');
  if (hex) ++k;
  cp = 0;
  const std::size_t digitsFrom = k;
  // Seven digits at most keep cp far below the range of char32_t; an eighth digit stands where the
  // ";" must be, so the reference is refused below.
  for (; k < s.size() && k - digitsFrom < 7; ++k) {
    const char c = s[k];
    int d = c >= '0' && c <= '9'          ? c - '0'
            : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
            : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                          : -1;
    if (d < 0) break;
    cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
  }
  // On 0 the caller copies the "&" as ordinary text. For "&#228;" at i = 0, k stops at 5 on the
  // ";", so cp is 228 and the length 6.
  if (k == digitsFrom || k >= s.size() || s[k] != ';' || cp == 0 || cp > 0x10FFFF) return 0;
  return k + 1 - i;
}

// The lower-case name of the tag that starts at html[i] ("<p ...>",
// "</div>"), and whether it closes.
std::string TagName(std::string_view html, std::size_t i, std::size_t end, bool& closing) {
  closing = i + 1 < end && html[i + 1] == '/';
  std::string name;
  // The name ends at a blank or a slash, so "<br/>" and "<br />" both give "br", and attributes
  // never get into it.
  for (std::size_t k = i + (closing ? 2 : 1); k < end && !Blank(html[k]) && html[k] != '/'; ++k)
    name += static_cast<char>(html[k] >= 'A' && html[k] <= 'Z' ? html[k] - 'A' + 'a' : html[k]);
  return name;
}

}  // namespace

std::string DecodeEntities(std::string_view s) {
  static const std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "}, {"&amp;", "&"}};
  std::string out;
  // Decoded text is not scanned again: "&amp;lt;" becomes "&lt;" and not "<".
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '&') {
      char32_t cp = 0;
      if (std::size_t n = s.substr(i, 2) == "&#" ? CharacterReference(s, i, cp) : 0) {
        services::AppendUtf8(out, cp);
        i += n;
        continue;
      }
      const auto* known = std::find_if(std::begin(kEntities), std::end(kEntities),
                                       [&](const auto& e) { return s.substr(i, e.first.size()) == e.first; });
      if (known != std::end(kEntities)) {
        out += known->second;
        i += known->first.size();
        continue;
      }
    }
    out += s[i++];
  }
  return out;
}

std::string PlainFromHtml(std::string_view html) {
  static const std::string_view kBlocks[] = {"p", "div", "pre", "li", "tr", "h1", "h2", "h3", "h4", "h5", "h6"};
  std::string out;
  int pre = 0;  // depth of <pre>: its line ends and blanks are the text's
  for (std::size_t i = 0; i < html.size();) {
    if (html.substr(i, 4) == "<!--") {
      const std::size_t end = html.find("-->", i + 4);
      // A comment that is not closed takes the rest of the text with it.
      i = end == std::string_view::npos ? html.size() : end + 3;
      continue;
    }
    if (html[i] != '<') {
      const char c = html[i++];
      if (pre > 0) {
        out += c;
        continue;
      }
      // Blanks at the start of a line are the source's layout, not text.
      const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
      // Blanks within a line are not merged: each becomes one space.
      if (blank && (out.empty() || out.back() == '\n')) continue;
      out += blank ? ' ' : c;
      continue;
    }
    std::size_t end = html.find('>', i);
    if (end == std::string_view::npos) end = html.size() - 1;
    bool closing = false;
    const std::string name = TagName(html, i, end, closing);
    // A stray "</pre>" must not push the depth below 0, or the next <pre> would not count.
    if (name == "pre") pre = std::max(0, pre + (closing ? -1 : 1));
    // Opening block tags write nothing: "<p>a</p><p>b</p>" gives "a\nb\n", and the last line end
    // goes with the trimming below.
    if (name == "br" || (closing && std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks))) {
      if (pre == 0)
        while (!out.empty() && out.back() == ' ') out.pop_back();
      out += '\n';
    }
    i = end + 1;
  }
  std::string text = DecodeEntities(out);
  std::size_t a = 0, b = text.size();
  while (b > a && Blank(text[b - 1])) --b;
  const std::size_t first = html.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || html.substr(first, 5) != "<pre>") {
    while (a < b && Blank(text[a])) ++a;
    return text.substr(a, b - a);
  }
  // A text that is preformatted keeps the indent of its first line; only
  // empty lines before it go.
  for (std::size_t line = a; line < b;) {
    std::size_t k = line;
    while (k < b && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r')) ++k;
    if (k >= b || text[k] != '\n') break;
    a = line = k + 1;
  }
  return text.substr(a, b - a);
}

bool LooksLikeHtml(std::string_view text) {
  for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i + 1)) {
    if (text.substr(i, 4) == "<!--") return true;
    std::size_t k = i + 1;
    if (k < text.size() && text[k] == '/') ++k;
    // A "<" before a blank or a digit, as in "a < b", is a comparison and no tag.
    if (k >= text.size() || !Letter(text[k])) continue;
    while (k < text.size() && (Letter(text[k]) || (text[k] >= '0' && text[k] <= '9'))) ++k;
    if (k < text.size() && (text[k] == '>' || text[k] == ' ' || text[k] == '/')) {
      if (text.find('>', k) != std::string_view::npos) return true;
    }
  }
  return false;
}

}  // namespace exchange
