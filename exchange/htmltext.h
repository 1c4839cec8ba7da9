// The HTML of platform texts as the plain text a learner reads on the
// trainer's screen: tags removed, entities decoded, <br> and the end of a
// paragraph or block as line breaks, comments dropped, <pre> kept line for
// line.
#pragma once
#include <string>
#include <string_view>

namespace exchange {

// The entities of an HTML text: the named ones of XML, the blank, and
// character references ("&#228;", "&#xE4;"); others stay as they are.
std::string DecodeEntities(std::string_view s);

// The text of an HTML fragment (UTF-8), blanks at its ends dropped (a
// fragment that is one <pre> keeps the indent of its first line).
std::string PlainFromHtml(std::string_view html);

// True when a text of the platforms' auto-format holds HTML: a tag of
// letters ("<p>", "</b>", "<br/>") or a comment.
bool LooksLikeHtml(std::string_view text);

}  // namespace exchange
