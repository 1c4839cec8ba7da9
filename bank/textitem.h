// How every line file of SAPIENTRON (THEMEN.DAX, ANZFRAGN.DAX, THMFRAG.DAX,
// GRAFIK.DAX, KLAUSUR.NUR) is read item by item.
//
// TextItem rules:
//  1. Blanks before an item are skipped.
//  2. An item that begins with a double quote consists of the characters up
//     to the next double quote (commas and blanks included); the quotes are
//     dropped and anything up to the next comma or line end is skipped.  A
//     quoted item that meets a line end before its closing quote ends there,
//     so one stray quote cannot swallow the rest of the file.
//  3. Otherwise the item ends at the next comma or line end; its trailing
//     blanks are dropped.
//  4. A line end is CR, optionally followed by LF; a lone LF (a file edited
//     with a Linux editor) is a line end too.  The end of the content ends
//     the last item, and a Ctrl-Z (26) is the end of the content.
//
// Items follow one another: "a, b" holds "a" and "b"; "a," holds "a" and an
// empty item, at the end of the content too; an empty line is one empty
// item; a content that ends with a line end has no empty item after it;
// empty content has no item.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

// Reads the items of a content one at a time.
struct ItemReader {
  std::string_view content;
  std::size_t position = 0;
  bool afterComma = false;  // the last item ended at a comma: another follows
};
ItemReader MakeItemReader(std::string_view content);
// True and the next item in item, or false at the end of the content.
bool NextTextItem(ItemReader& reader, std::string& item);
// True when the reader has just passed a line end (or stands at the start),
// i.e. the next item begins a new line.
bool AtLineStart(const ItemReader& reader);

// The first maxItems items of a content, in order.
std::vector<std::string> TextItems(std::string_view content,
                                   std::size_t maxItems = static_cast<std::size_t>(-1));

// The first item of each line, for files whose line position carries a
// meaning (THEMEN.DAX: line n is topic n).  Further items on a line are
// skipped, so a stray comma cannot shift the lines after it.  An empty line
// gives an empty item.  At most maxLines lines.
std::vector<std::string> FirstItemOfEachLine(std::string_view content,
                                             std::size_t maxLines = static_cast<std::size_t>(-1));

// The content without anything from the first Ctrl-Z on.
std::string_view BeforeEndOfFile(std::string_view content);

// The lines of a content: split at CR LF, lone CR or lone LF; a last line
// without a line end counts; no empty line after a final line end; a Ctrl-Z
// ends the content.  (The rule of the exchange files and KLAUSUR.NUR.)
std::vector<std::string> ContentLines(std::string_view content);

}  // namespace bank
