/*
 * Checks the three ways of cutting file content into strings. TextItems splits at commas and line
 * ends and honours quotes, FirstItemOfEachLine keeps one such item per line, and ContentLines
 * splits at line ends only. Ctrl-Z ends the content in each of them where it is tested.
 */
#include <gtest/gtest.h>

#include "bank/textitem.h"

namespace {

using namespace bank;
using Items = std::vector<std::string>;

// A comma opens another item, so "a," gives an empty second one, while a final line end opens
// none. Quotes keep blanks and commas, and text between the closing quote and the next comma is
// dropped.
TEST(TextItems, FollowTheItemRules) {
  struct Case {
    std::string content;
    Items items;
  } cases[] = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a\r\nbb", {"a", "bb"}},
      {"a\r\nbb\r\n", {"a", "bb"}},
      {"a, b\r\n", {"a", "b"}},
      {"a,\r\n", {"a", ""}},
      {"a,", {"a", ""}},  // the comma opens an item at the end of the content too
      {"a, b,\x1a", {"a", "b", ""}},
      {"\"a,\"", {"a,"}},  // a comma inside quotes separates nothing
      {"\"a,", {"a,"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"   lead\r\n", {"lead"}},
      {"trail   \r\n", {"trail"}},
      {"\"x, y\"\r\n", {"x, y"}},
      {"\" q \"rest,next\r\n", {" q ", "next"}},
      {"\"open\r\nnext\r\n", {"open", "next"}},  // a stray quote ends at the line end
      {"a\rb\rc", {"a", "b", "c"}},             // CR without LF
      {"a\nb\n", {"a", "b"}},                   // LF-only lines
      {"a\r\n\x1a", {"a"}},                     // Ctrl-Z ends the file
      {"a\x1a" "b\r\n", {"a"}},
      {"10 Fragen\r\n5 Fragen\r\n", {"10 Fragen", "5 Fragen"}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextItems(c.content), c.items) << testing::PrintToString(c.content);
}

TEST(TextItems, StopAtTheRequestedNumber) {
  EXPECT_EQ(TextItems("1,2,3,4,5,6,7,8", 6), (Items{"1", "2", "3", "4", "5", "6"}));
}

// The limit counts lines, not items: with 2, the result is "a" and "d", not "a" and "b". An empty
// line keeps its place as an empty entry.
TEST(FirstItemOfEachLine, KeepsOneEntryPerLine) {
  EXPECT_EQ(FirstItemOfEachLine("40  21   Titel, mit Komma\r\n60  41   Zweiter\r\n"),
            (Items{"40  21   Titel", "60  41   Zweiter"}));
  EXPECT_EQ(FirstItemOfEachLine("a\r\n\r\nc"), (Items{"a", "", "c"}));
  EXPECT_EQ(FirstItemOfEachLine("a,b,c\r\nd,e\r\nf", 2), (Items{"a", "d"}));
  EXPECT_EQ(FirstItemOfEachLine("\"a,b\",c\r\nd"), (Items{"a,b", "d"}));
  EXPECT_EQ(FirstItemOfEachLine("a,\r\nb,"), (Items{"a", "b"}));
}

TEST(ContentLines, SplitsAtEveryKindOfLineEnd) {
  EXPECT_EQ(ContentLines("a\r\nbb\r\n"), (Items{"a", "bb"}));
  EXPECT_EQ(ContentLines("a\r\nbb"), (Items{"a", "bb"}));
  EXPECT_EQ(ContentLines("a\n\nb"), (Items{"a", "", "b"}));
  EXPECT_EQ(ContentLines("a\r\n\x1a"), (Items{"a"}));
  EXPECT_EQ(ContentLines(""), Items{});
}

}  // namespace
