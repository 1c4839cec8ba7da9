// Helpers of the exchange tests: austausch run in the current directory,
// the demo installation's bank copied into a test directory, and the bank
// records of a directory read back.
#pragma once
#include <string>
#include <vector>

#include "bank/exchange.h"
#include "support.h"

namespace exchangetest {

struct Run {
  int status = -1;
  std::string report;  // what the program printed
};
// RunAustausch in the current directory (the program directory).
Run Austausch(const std::vector<std::string>& args);

// The file of the demo installation (fails the test when it is not built).
std::string DemoFile(const std::string& name);
// Copies the demo installation's bank, picture list and pictures into dir.
void CopyDemoBank(const testsupport::TempDir& dir);

// The records of FRAGEN.DAX and HELP.DAX in dir, explanation record for
// record (a missing explanation is blank).
std::vector<bank::BankRecord> Records(const testsupport::TempDir& dir);
// A bank of the given records and a THEMEN.DAX of the given content.
void WriteBank(const testsupport::TempDir& dir, const std::vector<bank::BankRecord>& records,
               const std::string& topics);
// A record from CP437 texts: question lines, parameters, explanation lines.
bank::BankRecord Record(const std::vector<std::string>& lines, const std::string& questionLines,
                        const std::string& answerLength, const std::string& highestChoice, const std::string& solution,
                        const std::string& points, const std::vector<std::string>& help);

// A record as readable text (UTF-8): every field that is not blank on a
// line of its own, without its trailing blanks (every field has its full
// width, so records with the same text are the same bytes).
std::string Describe(const bank::BankRecord& record);

// Without trailing blanks.
std::string Rtrim(std::string s);

// A question as a reader of the screen sees it: the text lines and the
// choice texts apart (a choice line is blanks, a digit, ")" and the text;
// lines indented under it continue it), blanks at the ends dropped.
struct Fields {
  std::vector<std::string> text, choices, help;
  std::string solution, questionLines, answerLength, highestChoice;
  int points = 0;
};
Fields FieldsOf(const bank::BankRecord& r);

// The lines of a text (LF or CR LF), without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The files of a directory with their contents, for "nothing changed".
std::vector<std::pair<std::string, std::string>> Snapshot(const testsupport::TempDir& dir);

}  // namespace exchangetest
