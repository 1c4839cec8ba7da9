/*
 * Plays key scripts into a one-line input field and checks the edited text, the exit code, the
 * cursor and the cells on the screen. Every test goes through Edit, which installs a fresh
 * scripted console, places the field with Locate, calls TEXTIN once and collects an Outcome. An
 * input that is still waiting when the script ends leaves TEXTIN by a ProgramExit exception, and
 * Edit turns that into a flag. Screen and cursor stay as TEXTIN left them until the next Edit, so
 * checks on them must directly follow the call they belong to.
 */
#include <gtest/gtest.h>

#include "console/state.h"
#include "script.h"
#include "toolkit/textin.h"

namespace {

using namespace console;
using toolkit_test::TextAt;

constexpr int kRow = 5, kCol = 10, kAttr = 31;

struct Outcome {
  std::string text;
  // No test expects -1, so a call that sets no code cannot pass for a normal exit.
  int exitCode = -1;
  bool keysLeft = false;  // the input ended before the script did
  bool ranOut = false;    // the script ended while the input still waited
};

// The text is taken by value because TEXTIN edits it in place; the result travels back in the
// Outcome.
Outcome Edit(std::string text, int width, const std::string& keys, bool digitsOnly = false, bool capitals = false) {
  auto& backend = toolkit_test::UseKeys(keys);
  // TEXTIN gets no position as an argument; the field starts where the cursor stands.
  Locate(kRow, kCol);
  Outcome out;
  try {
    toolkit::TEXTIN(text, width, digitsOnly, capitals, out.exitCode, kAttr);
  } catch (const ProgramExit&) {
    out.ranOut = true;
  }
  out.text = text;
  // Counts the steps by parsing the script again. A position short of that count means TEXTIN
  // returned early, for example on a field that filled up before the final Enter.
  out.keysLeft = backend.Position() < console::ParseKeyScript(keys).steps.size();
  return out;
}

TEST(Textin, EditingKeys) {
  struct Case {
    const char* name;
    const char* start;
    int width;
    const char* keys;
    const char* text;
    int exitCode;
  };
  // The cursor starts on the first cell in overwrite mode. Some rows prove a state only through a
  // later key: in "insert switches off behind the text" the Y replaces the b and gives "aYX",
  // while insert mode would give "aYbX". In the Alt+R row the Q lands on the second cell after one
  // Right, so Alt+R also takes the cursor back to the start.
  const Case cases[] = {
      {"typing overwrites from the first cell", "abc", 5, "text XY\nEnter", "XYc", 0},
      {"cursor right then type", "abc", 5, "Right\ntext X\nEnter", "aXc", 0},
      {"typing behind the text lengthens it", "ab", 5, "End\ntext cd\nEnter", "abcd", 0},
      {"typing past a gap keeps blanks", "ab", 6, "Right\nRight\nRight\ntext Z\nEnter", "ab Z", 0},
      {"insert moves the rest right", "abcd", 6, "Right\nIns\ntext X\nEnter", "aXbcd", 0},
      {"insert switches off behind the text", "ab", 6, "Ins\nRight\nRight\ntext X\nLeft\nLeft\ntext Y\nEnter",
       "aYX", 0},
      {"insert toggles off again", "abcd", 6, "Ins\nIns\ntext X\nEnter", "Xbcd", 0},
      {"delete closes the gap", "abcd", 6, "Right\nDel\nEnter", "acd", 0},
      {"delete behind the text does nothing", "ab", 6, "End\nDel\nEnter", "ab", 0},
      {"backspace removes the character before", "abcd", 6, "End\nBackspace\nBackspace\nEnter", "ab", 0},
      {"backspace on the first position does nothing", "abc", 5, "Backspace\nEnter", "abc", 0},
      {"ctrl+end cuts from the cursor", "abcdef", 8, "Right\nRight\nCtrl+End\nEnter", "ab", 0},
      {"ctrl+left to the previous word", "one two three", 20, "End\nCtrl+Left\ntext X\nEnter", "one two Xhree", 0},
      {"ctrl+left twice", "one two three", 20, "End\nCtrl+Left\nCtrl+Left\ntext X\nEnter", "one Xwo three", 0},
      {"ctrl+left inside a word goes to its start", "one two", 20,
       "End\nLeft\nCtrl+Left\ntext X\nEnter", "one Xwo", 0},
      {"ctrl+left stops at the first position", "one", 20, "Right\nCtrl+Left\nCtrl+Left\ntext X\nEnter", "Xne", 0},
      {"ctrl+right to the next word", "one two three", 20, "Ctrl+Right\ntext X\nEnter", "one Xwo three", 0},
      {"ctrl+right on the last word stays", "one two", 20, "Ctrl+Right\nCtrl+Right\ntext X\nEnter", "one Xwo", 0},
      {"alt+c empties the field, editing goes on", "abc", 5, "Alt+C\ntext xy\nEnter", "xy", 0},
      {"alt+r brings back the starting text", "abc", 5, "text zz\nAlt+R\nRight\ntext Q\nEnter", "aQc", 0},
      {"alt+r after alt+c", "abc", 5, "Alt+C\nAlt+R\nEnter", "abc", 0},
      {"home ends the input where the cursor is", "abc", 5, "Right\ntext X\nHome", "aXc", 0},
      {"esc returns the edited text", "abc", 5, "text Q\nEsc", "Qbc", 2},
      {"left on the first position goes back", "abc", 5, "Left", "abc", 1},
      {"left after moving is a cursor move", "abc", 5, "Right\nLeft\ntext X\nEnter", "Xbc", 0},
      {"typing the last cell ends the input", "", 3, "text abc", "abc", 0},
      {"insert filling the field ends the input", "abcd", 5, "Right\nIns\ntext X", "aXbcd", 0},
      {"cursor right out of the field ends it", "ab", 3, "Right\nRight\nRight", "ab", 0},
      {"umlauts are typed as they are", "", 6, "text äöüß\nEnter", "äöüß", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = Edit(services::Utf8ToCp437(c.start), c.width, c.keys);
    EXPECT_FALSE(o.ranOut);
    // Matters for the rows without a final Enter: the last key listed has to be the one that ends
    // the input, not an earlier one.
    EXPECT_FALSE(o.keysLeft);
    EXPECT_EQ(o.text, services::Utf8ToCp437(c.text));
    EXPECT_EQ(o.exitCode, c.exitCode);
    // The field still shows the edited text, padded, in the field colour.
    std::string shown = services::Utf8ToCp437(c.text);
    // In code page 437 a character is one byte and one cell, so padding the bytes to the width
    // gives exactly the cells of the field.
    shown.resize(static_cast<std::size_t>(c.width), ' ');
    EXPECT_EQ(ReadScreenText(kRow, kCol, c.width), shown);
    for (int i = 0; i < c.width; ++i) EXPECT_EQ(ScreenAttrAt(kRow, kCol + i), kAttr);
    EXPECT_FALSE(CursorVisible());
  }
}

TEST(Textin, ExitKeys) {
  // Keys that lead onward give 0, those that lead back give 1 and Esc gives 2; the function keys
  // listed have a code each.
  const std::pair<const char*, int> cases[] = {
      {"Enter", 0}, {"Tab", 0},  {"Down", 0}, {"Home", 0}, {"Shift+Tab", 1}, {"Up", 1}, {"Esc", 2},
      {"F1", 5},    {"F2", 7},   {"F3", 9},   {"F4", 11},  {"F5", 12},       {"F9", 13},
  };
  for (auto [keyName, code] : cases) {
    // The leading Right moves the cursor off the first cell, so a key such as Home that moved it
    // before ending would show in the column check.
    Outcome o = Edit("abc", 5, std::string("Right\n") + keyName);
    EXPECT_EQ(o.exitCode, code) << keyName;
    EXPECT_EQ(o.text, "abc") << keyName;
    EXPECT_FALSE(o.keysLeft) << keyName;
    // The input ends where the cursor was, on the second cell.
    EXPECT_EQ(CursorColumn(), kCol + 1) << keyName;
  }
  // Keys without a meaning here do not end the input.
  Outcome o = Edit("abc", 5, "F6\nF10\nPgUp\nPgDn\nAlt+X\ntext \x01\nEnter");
  // Code 0 comes from the closing Enter, and the unchanged text shows that the control character
  // was not entered either.
  EXPECT_EQ(o.exitCode, 0);
  EXPECT_EQ(o.text, "abc");
}

TEST(Textin, DigitsOnlyAndCapitals) {
  // The field has one cell, so the accepted digit fills it and ends the input without Enter.
  Outcome five = Edit("", 1, "text 5", true);
  EXPECT_EQ(five.text, "5");
  EXPECT_EQ(five.exitCode, 0);
  EXPECT_FALSE(five.keysLeft);
  EXPECT_TRUE(TunesPlayed().empty());

  // A refused character does not fill the cell, so this script needs Enter to finish. The single
  // tune belongs to this call alone, since Edit starts a fresh console.
  Outcome refused = Edit("", 1, "text x\nEnter", true);
  EXPECT_EQ(refused.text, "");
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(TunesPlayed(), std::vector<std::string>{"L16O3EC"});
  EXPECT_EQ(ScreenCharAt(kRow, kCol), ' ');

  Outcome caps = Edit("", 6, "text aä1z\nEnter", false, true);
  // Only the plain letters are raised; the umlaut stays small and the digit is unchanged.
  EXPECT_EQ(caps.text, "Aä1Z"_cp);
}

TEST(Textin, TextLongerThanTheFieldIsNotEdited) {
  Outcome o = Edit("abcdef", 3, "");
  EXPECT_FALSE(o.ranOut);  // no key was read
  EXPECT_EQ(o.text, "abcdef");
  // Edit starts the code at -1, so 0 was set by TEXTIN itself although nothing was edited.
  EXPECT_EQ(o.exitCode, 0);
}

TEST(Textin, CursorShapes) {
  // The script ends while the input waits, leaving the cursor as it is.
  auto shapeAfter = [](const char* start, const char* keys) {
    Outcome o = Edit(start, 6, keys);
    EXPECT_TRUE(o.ranOut);
    EXPECT_TRUE(CursorVisible());
    // The shape is read straight from the console state, as start and stop line. It has to be
    // fetched before the next Edit replaces the console.
    return std::pair{detail::State().shapeStart, detail::State().shapeStop};
  };
  // The block stands for insert mode, the thin shape for overwriting.
  const std::pair<int, int> thin{6, 7}, block{0, 7};
  EXPECT_EQ(shapeAfter("abc", ""), thin);
  EXPECT_EQ(shapeAfter("abc", "Ins"), block);
  EXPECT_EQ(shapeAfter("abc", "Ins\nIns"), thin);
  EXPECT_EQ(shapeAfter("abc", "End\nIns"), thin);        // not behind the last character
  // With all six cells used there is no room to move the rest right, so Ins has no effect.
  EXPECT_EQ(shapeAfter("abcdef", "Ins"), thin);          // not on a full field
  EXPECT_EQ(shapeAfter("abc", "Right\nRight\nIns\nRight"), thin);  // left the text: insert ends
  // The cursor follows the position.
  Edit("abc", 6, "Right\nRight");
  EXPECT_EQ(CursorColumn(), kCol + 2);
  EXPECT_EQ(CursorRow(), kRow);
}

}  // namespace
