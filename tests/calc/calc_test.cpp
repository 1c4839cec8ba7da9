#include "trainer/calc/calc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/console.h"
#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "services/settings.h"
#include "services/strings.h"
#include "support.h"

namespace {

using namespace console;

constexpr int R = 2, C = 50;

// Runs the calculator at (2, 50) over a background of dots until it closes
// or the keys run out; true when it closed by itself.
bool RunCalc(const std::string& script) {
  Install(std::make_unique<ScriptedBackend>(ParseKeyScript(script).steps, 0));
  PrintAt(std::string(kCells, '.'), 1, 1, 30);
  Locate(23, 27);
  try {
    trainer::CALC(R, C);
    return true;
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, kExitKeysExhausted);
    return false;
  }
}

// The tape as shown: columns C + 3 .. C + 17 of rows R + 2 .. R + 16,
// without trailing blanks; trailing empty rows dropped.
std::vector<std::string> TapeRows() {
  std::vector<std::string> rows;
  for (int r = R + 2; r <= R + 16; ++r) rows.push_back(services::Cp437ToUtf8(services::TrimRight(ReadScreenText(r, C + 3, 15))));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

std::string BottomEdge() { return services::Cp437ToUtf8(ReadScreenText(R + 17, C, 22)); }

struct TapeCase {
  const char* name;
  const char* keys;
  std::vector<std::string> tape;
  const char* bottom;  // the bottom edge of the window
};

TEST(Calc, TapeOfKeySequences) {
  const std::string idle = "╚═╡  F7  DRUCKEN   ╞═╝";
  const std::string endQuestion = "╚╡(W)EITER / (E)NDE ╞╝";
  const TapeCase cases[] = {
      {"12 + 3 Enter", "text 12+3\nEnter\n", {"          12.00", "", "+          3.00", "=         15.00"},
       endQuestion.c_str()},
      // "=" shows the result the same way, then one more line marked "=".
      {"12 + 3 =", "text 12+3=\n", {"          12.00", "", "+          3.00", "=         15.00", "="}, idle.c_str()},
      // Whatever is entered on the "=" line is ignored; its operator ends.
      {"12 + 3 = 5 +", "text 12+3=5+\n",
       {"          12.00", "", "+          3.00", "=         15.00", "=          5.00", "=         15.00"},
       endQuestion.c_str()},
      {"10 / 0 Enter", "text 10/0\nEnter\n", {"          10.00", "", "/          0.00", "=             ∞"},
       endQuestion.c_str()},
      {"empty field enters 0", "text +\n", {"           0.00", "", "+"}, idle.c_str()},
      {"Enter after the first number", "text 7\nEnter\n", {"           7.00", "", "="}, idle.c_str()},
      {"the four operators", "text 6*7-2/4\nEnter\n",
       {"           6.00", "", "*          7.00", "=         42.00", "-          2.00", "=         40.00",
        "/          4.00", "=         10.00"},
       endQuestion.c_str()},
      {"decimals and negative results", "text 1.005-2.5\nEnter\n",
       {"           1.00", "", "-          2.50", "=         -1.50"}, endQuestion.c_str()},
      {"overflow mark", "text 9999999999*10\nEnter\n",
       {"  9999999999.00", "", "*         10.00", "=%%%%%%%%%%%%%%"}, endQuestion.c_str()},
      // W blanks the window and starts again from 0 on the first line.
      {"W starts a new calculation", "text 10/0\nEnter\nsleep 1\ntext W\ntext 2+\n", {"           2.00", "", "+"},
       "╚═╡  F7  DRUCKER   ╞═╝"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(RunCalc(c.keys)) << c.name;
    EXPECT_EQ(TapeRows(), c.tape) << c.name;
    EXPECT_EQ(BottomEdge(), c.bottom) << c.name;
    // The window keeps its frame and colour.
    EXPECT_EQ(ReadScreenText(R, C, 1), "╔"_cp) << c.name;
    EXPECT_EQ(ScreenAttrAt(R + 5, C + 10), 79) << c.name;
  }
}

TEST(Calc, OverflowAndTooLongEntryPlayTheErrorTune) {
  // A result above the limit: the tune, and the next step goes on with it.
  RunCalc("text 99999999999\ntext +\n");
  // Eleven nines are above 10^10: the field stays open.
  EXPECT_EQ(TunesPlayed(), std::vector<std::string>{"L16N40N36"});
  EXPECT_EQ(ReadScreenText(R + 2, C + 5, 13), "99999999999  ");
  EXPECT_EQ(ScreenAttrAt(R + 2, C + 5), 112);
  EXPECT_EQ(TapeRows().size(), 1u);
  // Esc is refused too until the number is corrected; then it closes.
  EXPECT_TRUE(RunCalc("text 99999999999\nEsc\nBackspace\nBackspace\nBackspace\nEsc\n"));
  EXPECT_EQ(TunesPlayed().size(), 1u);

  RunCalc("text 9999999999*10\nEnter\n");
  EXPECT_EQ(TunesPlayed(), std::vector<std::string>{"L16N40N36"});
}

TEST(Calc, TapeScrollsByTwoLinesInsideTheFrame) {
  // Lines R+2, R+4, ... R+14: the next advance passes R+15 and scrolls.
  RunCalc("text 1+1+1+1+1+1+1+1+\n");
  const std::vector<std::string> expected = {
      "+          1.00", "=          3.00", "+          1.00", "=          4.00", "+          1.00",
      "=          5.00", "+          1.00", "=          6.00", "+          1.00", "=          7.00",
      "",                "+          1.00", "=          8.00", "+"};
  EXPECT_EQ(TapeRows(), expected);
  for (int r = R + 1; r <= R + 16; ++r) {
    EXPECT_EQ(ReadScreenText(r, C, 1), "║"_cp) << r;
    EXPECT_EQ(ReadScreenText(r, C + 21, 1), "║"_cp) << r;
  }
  EXPECT_EQ(ReadScreenText(R + 17, C, 1), "╚"_cp);
  EXPECT_EQ(CursorRow(), R + 15);  // the field is on the last tape line
  EXPECT_EQ(ScreenAttrAt(R + 15, C + 5), 112);
}

TEST(Calc, ClosingRestoresTheScreenAndTheCursor) {
  for (const char* keys : {"text 12+\nEsc\n", "text 1\nEnter\ntext 2\nEnter\nsleep 1\ntext E\n",
                           "text 1\nEnter\ntext 2\nEnter\nsleep 1\ntext e\n",
                           // a key typed ahead of the end question closes too
                           "text 1+2\nEnter\ntext W\n"}) {
    EXPECT_TRUE(RunCalc(keys)) << keys;
    for (int r = R; r <= R + 17; ++r) EXPECT_EQ(ReadScreenText(r, C, 22), std::string(22, '.')) << keys << r;
    EXPECT_EQ(ScreenAttrAt(R + 3, C + 3), 30);
    EXPECT_EQ(CursorRow(), 23);
    EXPECT_EQ(CursorColumn(), 27);
  }
  // Other keys at the end question are ignored.
  EXPECT_FALSE(RunCalc("text 1+2\nEnter\nsleep 1\ntext x5\n"));
  EXPECT_EQ(BottomEdge(), "╚╡(W)EITER / (E)NDE ╞╝");
}

TEST(Calc, F7WithoutPrinterWaitsForAKeyAndStaysOff) {
  setenv("SAPIENTRON_PRINTER", "", 1);
  services::ReloadSettings();
  EXPECT_FALSE(RunCalc("F7\n"));
  EXPECT_EQ(BottomEdge(), "╚═╡ DRUCKER IST AUS ╞╝");
  // The key ends the wait; the label stays and the field opens again.
  EXPECT_FALSE(RunCalc("text 4\nF7\nsleep 1\ntext x\ntext 5+\n"));
  EXPECT_EQ(BottomEdge(), "╚═╡ DRUCKER IST AUS ╞╝");
  EXPECT_EQ(TapeRows(), (std::vector<std::string>{"           5.00", "", "+"}));
  unsetenv("SAPIENTRON_PRINTER");
  services::ReloadSettings();
}

TEST(Calc, F7PrintsTheTapeOnAReadyPrinter) {
  testsupport::TempDir dir;
  const std::string printer = dir.File("drucker.txt");
  setenv("SAPIENTRON_PRINTER", printer.c_str(), 1);
  services::ReloadSettings();
  EXPECT_TRUE(RunCalc("F7\ntext 12+3\nEnter\nsleep 1\ntext E\n"));
  const std::string expected =
      "                   12.00\r\n"
      "                   12.00 *\r\n"
      "        +           3.00\r\n"
      "        =          15.00 *\r\n";
  EXPECT_EQ(dir.Read("drucker.txt"), expected);

  // F7 again switches printing off: later lines are not printed.
  EXPECT_FALSE(RunCalc("F7\ntext 1+\nF7\ntext 2+\n"));
  EXPECT_EQ(BottomEdge(), "╚═╡  F7  DRUCKER   ╞═╝");
  EXPECT_EQ(dir.Read("drucker.txt"), expected +
                                         "                    1.00\r\n"
                                         "                    1.00 *\r\n"
                                         "        +");
  unsetenv("SAPIENTRON_PRINTER");
  services::ReloadSettings();
}

struct FieldCase {
  const char* keys;
  const char* text;  // the 13 cells when "+" ended the field
};

TEST(Calc, NumberFieldEditing) {
  const FieldCase cases[] = {
      {"text 123\nHome\ntext 9\n", "923"},
      {"text 123\nHome\nIns\ntext 9\n", "9123"},
      {"text 123\nHome\nIns\ntext 9\nIns\ntext 8\n", "9823"},
      {"text 123\nHome\nDel\n", "23"},
      {"text 123\nLeft\nLeft\nDel\n", "13"},
      {"text 123\nBackspace\n", "12"},
      {"text 123\nHome\nBackspace\n", "123"},        // nothing at the first cell
      {"text 123\nHome\nEnd\ntext 4\n", "1234"},
      {"text 1a2,b\n", "12"},                         // other keys are ignored
      {"text 0000000000123\n", "0000000000123"},     // the cursor stays in the last cell
      {"text 00000000001234\n", "0000000000124"},
      {"text 0000000000123\nBackspace\n", "000000000012"},
      {"text 000000000012\nRight\nBackspace\n", "00000000001"},  // last cell blank: one left first
      {"text .000000000123\nHome\nIns\ntext 5\n", "5.00000000012"},  // the last one drops out
      {"text 1.5\n", "1.5"},
  };
  for (const auto& c : cases) {
    Install(std::make_unique<ScriptedBackend>(ParseKeyScript(std::string(c.keys) + "text +\n").steps, 0));
    std::string text;
    int code = -1;
    try {
      code = trainer::CalcNumberField(112, 5, 10, text);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(code, trainer::kCalcPlus) << c.keys;
    EXPECT_EQ(services::TrimRight(text), c.text) << c.keys;
    EXPECT_EQ(ReadScreenText(5, 10, 13), text) << c.keys;
  }
  struct ExitCase {
    const char* keys;
    int code;
  };
  for (const ExitCase& e : {ExitCase{"text -", 2}, {"text *", 3}, {"text /", 4}, {"text =", 5}, {"F7", 7},
                            {"Enter", 13}, {"Esc", 27}}) {
    Install(std::make_unique<ScriptedBackend>(ParseKeyScript(std::string("text 5\n") + e.keys + "\n").steps, 0));
    std::string text;
    EXPECT_EQ(trainer::CalcNumberField(112, 5, 10, text), e.code) << e.keys;
  }
}

}  // namespace
