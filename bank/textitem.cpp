/*
 * Cuts text into comma-separated items or whole lines. An ItemReader carries the state between
 * calls: NextTextItem moves its position forward and notes whether a comma ended the item, and the
 * two list builders loop over it until it returns false or their limit is reached. ContentLines
 * scans by itself, sharing only the Ctrl-Z cut and the line end rules.
 */
#include "bank/textitem.h"

namespace bank {

namespace {
constexpr char kEndOfFile = '\x1a';

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Steps over the line end at pos (CR LF, CR or LF).
std::size_t SkipLineEnd(std::string_view text, std::size_t pos) {
  // CR LF counts as one line end, but LF CR as two, since nothing is looked for after an LF.
  if (pos < text.size() && text[pos] == '\r') {
    ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  } else if (pos < text.size() && text[pos] == '\n') {
    ++pos;
  }
  return pos;
}
}  // namespace

std::string_view BeforeEndOfFile(std::string_view content) {
  std::size_t z = content.find(kEndOfFile);
  return z == std::string_view::npos ? content : content.substr(0, z);
}

// The reader holds only a view, so the caller's text must outlive it.
ItemReader MakeItemReader(std::string_view content) { return ItemReader{BeforeEndOfFile(content), 0}; }

bool AtLineStart(const ItemReader& reader) {
  if (reader.position == 0) return true;
  char before = reader.content[reader.position - 1];
  return before == '\n' || before == '\r';
}

bool NextTextItem(ItemReader& reader, std::string& item) {
  std::string_view text = reader.content;
  std::size_t pos = reader.position;
  item.clear();
  if (pos >= text.size()) {
    // A comma before the end of the content still opens an (empty) item.
    if (!reader.afterComma) return false;
    // Cleared so that the empty item after a final comma is delivered once; the next call returns
    // false.
    reader.afterComma = false;
    return true;
  }
  while (pos < text.size() && text[pos] == ' ') ++pos;

  if (pos < text.size() && text[pos] == '"') {
    // With "a,b" x,c the item runs from 1 to the quote at 4, the skip stops at the comma at 7, and
    // the next call starts at 8.
    std::size_t close = ++pos;
    while (close < text.size() && text[close] != '"' && !IsLineEnd(text[close])) ++close;
    item.assign(text.substr(pos, close - pos));
    pos = close;
    if (pos < text.size() && text[pos] == '"') ++pos;
    // Whatever follows the closing quote up to the next comma or line end.
    while (pos < text.size() && text[pos] != ',' && !IsLineEnd(text[pos])) ++pos;
  } else {
    std::size_t end = pos;
    while (end < text.size() && text[end] != ',' && !IsLineEnd(text[end])) ++end;
    std::size_t trimmed = end;
    while (trimmed > pos && text[trimmed - 1] == ' ') --trimmed;
    item.assign(text.substr(pos, trimmed - pos));
    pos = end;
  }

  // Must be set before pos moves on, while pos still stands on the separator.
  reader.afterComma = pos < text.size() && text[pos] == ',';
  if (pos < text.size()) pos = reader.afterComma ? pos + 1 : SkipLineEnd(text, pos);
  reader.position = pos;
  return true;
}

std::vector<std::string> TextItems(std::string_view content, std::size_t maxItems) {
  std::vector<std::string> items;
  ItemReader reader = MakeItemReader(content);
  std::string item;
  while (items.size() < maxItems && NextTextItem(reader, item)) items.push_back(item);
  return items;
}

std::vector<std::string> FirstItemOfEachLine(std::string_view content, std::size_t maxLines) {
  std::vector<std::string> items;
  ItemReader reader = MakeItemReader(content);
  std::string item;
  // The limit is tested before reading, so a maxLines of 0 gives an empty list.
  while (items.size() < maxLines) {
    if (!NextTextItem(reader, item)) break;
    items.push_back(item);
    // The rest of the line (further items after a comma) is not a topic.
    while (!AtLineStart(reader) && NextTextItem(reader, item)) {
    }
  }
  return items;
}

std::vector<std::string> ContentLines(std::string_view content) {
  std::string_view text = BeforeEndOfFile(content);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // Two line ends in a row give an empty line: "a", CR LF, CR LF, "b" yields three entries.
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsLineEnd(text[end])) ++end;
    lines.emplace_back(text.substr(pos, end - pos));
    pos = SkipLineEnd(text, end);
  }
  return lines;
}

}  // namespace bank
