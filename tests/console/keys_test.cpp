/*
 * Feeds raw terminal bytes to DecodeTerminalInput and checks the keys it returns and the number of
 * bytes it reports as consumed. The second argument says whether the input is complete: with true
 * a lone Esc is the Esc key, with false it gives no key and consumes nothing, so the same bytes
 * can be offered again together with what follows. Keys are compared through key::CodeOf, and the
 * last test checks the code conversions by themselves.
 */
#include <gtest/gtest.h>

#include "console/keydecode.h"
#include "services/cp437.h"

namespace {

using console::DecodeTerminalInput;

// In the table a letter or digit after \x1b stands in a literal of its own, because a hex escape
// takes in every hex digit that follows it: "\x1bc" would be one escape, not Esc and c.
struct Case {
  const char* bytes;
  int code;  // key code: char or minus scan code
  // Set for Esc plus a letter or digit. Ctrl+Left (-115) has a negative code too, but alt stays
  // false.
  bool alt;
};

// What xterm, tmux, screen, rxvt and the Linux console send.
const Case kCases[] = {
    {"\x1bOP", -59, false},     {"\x1bOQ", -60, false},     {"\x1bOR", -61, false},
    {"\x1bOS", -62, false},     {"\x1b[11~", -59, false},   {"\x1b[[A", -59, false},
    {"\x1b[[E", -63, false},    {"\x1b[15~", -63, false},   {"\x1b[17~", -64, false},
    {"\x1b[18~", -65, false},   {"\x1b[19~", -66, false},   {"\x1b[20~", -67, false},
    {"\x1b[21~", -68, false},   {"\x1b[A", -72, false},     {"\x1bOA", -72, false},
    {"\x1b[B", -80, false},     {"\x1b[C", -77, false},     {"\x1b[D", -75, false},
    {"\x1b[H", -71, false},     {"\x1b[1~", -71, false},    {"\x1b[7~", -71, false},
    {"\x1bOH", -71, false},     {"\x1b[F", -79, false},     {"\x1b[4~", -79, false},
    {"\x1b[8~", -79, false},    {"\x1b[2~", -82, false},    {"\x1b[3~", -83, false},
    {"\x1b[5~", -73, false},    {"\x1b[6~", -81, false},    {"\x1b[Z", -15, false},
    {"\x1b[1;5D", -115, false}, {"\x1b[1;5C", -116, false}, {"\x1b[1;5F", -117, false},
    {"\x1bOd", -115, false},    {"\x1bOc", -116, false},    {"\x1b[8^", -117, false},
    {"\x1b[4;5~", -117, false}, {"\x1b" "r", -19, true},       {"\x1b" "c", -46, true},
    {"\x1b" "R", -19, true},       {"\x1b" "1", -120, true},      {"\x1b" "0", -129, true},
    {"\r", 13, false},          {"\n", 13, false},          {"\x7f", 8, false},
    {"\b", 8, false},           {"\t", 9, false},           {" ", 32, false},
    {"\x1b", 27, false},        {"\xc3\xa4", 0x84, false},  {"\xc3\x9f", 0xE1, false},
    {"\xc3\x9c", 0x9A, false},  {"a", 'a', false},
};

TEST(KeyDecoding, EverySequenceGivesItsPcKey) {
  for (const Case& c : kCases) {
    auto d = DecodeTerminalInput(c.bytes, true);
    // Must stop the test on failure, since keys[0] is read next.
    ASSERT_EQ(d.keys.size(), 1u) << "sequence " << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(console::key::CodeOf(d.keys[0].keyString), c.code) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(d.keys[0].alt, c.alt) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(d.consumed, std::string(c.bytes).size());
  }
}

TEST(KeyDecoding, UnfinishedInputWaitsForMore) {
  // A bare Esc, two sequences without their final byte, and the first byte of a two-byte UTF-8
  // character.
  for (const char* partial : {"\x1b", "\x1b[", "\x1b[1;5", "\xc3"}) {
    auto d = DecodeTerminalInput(partial, false);
    EXPECT_TRUE(d.keys.empty()) << testing::PrintToString(std::string(partial));
    EXPECT_EQ(d.consumed, 0u);
  }
}

TEST(KeyDecoding, RunsOfKeysAndEscFollowedByAnotherKey) {
  auto d = DecodeTerminalInput("ab\x1b[Ac", true);
  ASSERT_EQ(d.keys.size(), 4u);
  // The keys are a, b, cursor up and c, so index 2 is the escape sequence.
  EXPECT_EQ(console::key::CodeOf(d.keys[2].keyString), -72);
  // Esc followed by a non-letter is Esc, then that key.
  d = DecodeTerminalInput("\x1b\r", true);
  ASSERT_EQ(d.keys.size(), 2u);
  EXPECT_EQ(console::key::CodeOf(d.keys[0].keyString), 27);
  EXPECT_EQ(console::key::CodeOf(d.keys[1].keyString), 13);
  // A character without a CP437 form is no key.
  d = DecodeTerminalInput("\xe2\x82\xac", true);  // euro sign
  EXPECT_TRUE(d.keys.empty());
}

TEST(KeyDecoding, TerminalAnswersAreNoKeys) {
  // Device attributes, the sixel graphics area, a kitty graphics reply:
  // whole, around keys, and split so that the rest comes later.
  const std::string answers = "a\x1b[?63;1;2;4c\x1b[?2;0;800;500S\x1b_Gi=1702;OK\x1b\\b";
  auto d = DecodeTerminalInput(answers, true);
  ASSERT_EQ(d.keys.size(), 2u);
  EXPECT_EQ(console::key::CodeOf(d.keys[0].keyString), 'a');
  EXPECT_EQ(console::key::CodeOf(d.keys[1].keyString), 'b');
  EXPECT_EQ(d.consumed, answers.size());
  // The last one stops between the two bytes of the closing Esc backslash.
  for (const char* partial : {"\x1b[?63;1", "\x1b_Gi=1702;O", "\x1b_Gi=1702;OK\x1b"}) {
    d = DecodeTerminalInput(partial, false);
    EXPECT_TRUE(d.keys.empty()) << testing::PrintToString(std::string(partial));
    EXPECT_EQ(d.consumed, 0u) << testing::PrintToString(std::string(partial));
  }
  // Alt+letters stay keys.
  d = DecodeTerminalInput("\x1bP\x1b_", true);
  // Esc P is one key, Alt+P. The underscore is no letter, so Esc _ gives two: 1 + 2 = 3.
  ASSERT_EQ(d.keys.size(), 3u);
  EXPECT_EQ(console::key::CodeOf(d.keys[0].keyString), -25);
  EXPECT_EQ(console::key::CodeOf(d.keys[1].keyString), 27);
  EXPECT_EQ(console::key::CodeOf(d.keys[2].keyString), '_');
}

TEST(KeyCodes, AltLettersRoundTrip) {
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(console::key::AltLetter(console::key::AltScanCode(c)), c);
  EXPECT_EQ(console::key::AltScanCode('r'), 19);
  EXPECT_EQ(console::key::AltScanCode('c'), 46);
  // The length is given because the string begins with a zero byte; the second byte is ';', which
  // is 59.
  EXPECT_EQ(console::key::StringOf(-59), std::string("\0;", 2));
}

}  // namespace
