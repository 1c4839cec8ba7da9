// Fixtures of the maintenance tool tests: the fixture installation with the
// tools' screen images and a stand-in konfig that records how it was run,
// and small bank and exchange-file builders.
#pragma once
#include <string>
#include <vector>

#include "support.h"

namespace tooltest {

// The fixture installation plus asci.scr, fueger.scr and a stand-in konfig
// script that writes KONFIG.RAN (its argument count) and KONFIG.FDS (the
// files it holds open).
void WriteToolInstallation(const testsupport::TempDir& dir);
// The stand-in konfig alone.
void WriteKonfigStandIn(const testsupport::TempDir& dir);
bool KonfigRan(const testsupport::TempDir& dir);

// A question whose first text line is "Frage <tag>", solution tag, and
// explanation "Hilfe <tag>".
testsupport::FixtureQuestion TaggedQuestion(const std::string& tag);
// Records of questions back to back (FRAGEN.DAX / stem.EXT, HELP.DAX / stem.HLP).
std::string QuestionFile(const std::vector<std::string>& tags);
std::string HelpFile(const std::vector<std::string>& tags);
// The 42-line exchange text of tagged records, numbered from 1.
std::string ExchangeFile(const std::vector<std::string>& tags);

// The first text line of every record of a FRAGEN.DAX, trailing blanks cut.
std::vector<std::string> FirstLines(const std::string& questionFile);
// The lines of a CR LF file (without line ends).
std::vector<std::string> CrLfLines(const std::string& content);

// The text of a screen from (row, col) as long as expected (UTF-8).
std::string TextAt(const testsupport::ScreenShot& shot, int row, int col, const std::string& expected);
#define EXPECT_SCREEN_TEXT(shot, row, col, text) \
  EXPECT_EQ(tooltest::TextAt((shot), (row), (col), (text)), std::string(text))

// The files of a directory with their contents, for "nothing changed"
// (without the stand-in konfig's records).
std::vector<std::pair<std::string, std::string>> Snapshot(const testsupport::TempDir& dir);

}  // namespace tooltest
