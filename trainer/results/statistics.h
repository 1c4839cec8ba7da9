// The sums behind the statistics screen (exposed for tests and the
// benchmark).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "trainer/results/resultslog.h"

namespace trainer {

// Totals over the log lines of one user (every line for the overview
// user).  Wide counters: a long log cannot wrap them round.
struct LogTotals {
  long long sessions = 0;
  long long graded = 0;  // sessions with a grade: only they make the average
  long long gradeSum = 0;
  long long seconds = 0;
  long long questions = 0;
  long long errors = 0;
  std::string firstDate;  // the date of the user's first line
  std::string lastDate;   // the date of the log's last line, of any user
  bool operator==(const LogTotals&) const = default;
};
// Adds one line of the log.
void AddToTotals(LogTotals& totals, std::string_view line, const std::string& user);
LogTotals SumResultsLog(std::string_view logContent, const std::string& user);
// The same over the results log on disk, in stretches of at least
// minStretch bytes at once; empty totals when the log is missing.
LogTotals SumResultsLogFile(const std::string& user, std::size_t minStretch = kMinLogStretch);

// hh:mm:ss of a total; the hours take more digits from 100 hours on.
std::string TotalTimeText(long long seconds);

// The question numbers of a personal error file's content: one per item
// (blanks, line ends and commas separate; empty lines give none), at most
// limit of them.
std::vector<int> ParseErrorNumbers(std::string_view content, std::size_t limit);
// The first 200 numbers of the personal error file; the file is deleted
// when it held 200 or more, so the history starts again.
std::vector<int> TakeErrorNumbers(const std::string& fileName);

// One topic of THEMEN.DAX with the errors counted in it.
struct TopicErrors {
  int first = 0;
  int last = 0;
  std::string title;
  int count = 0;
};

}  // namespace trainer
