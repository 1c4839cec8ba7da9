// How the printouts are laid out (exposed for tests).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "trainer/results/internal.h"

namespace trainer {

// A printout built line by line: an item printed at column n is preceded
// by blanks up to column n; lines end with CR LF.
class Printout {
 public:
  void At(int column, std::string_view text);
  void Line(int column, std::string_view text);
  void EndLine();
  void EmptyLines(int count);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string line_;
};

// The first 13 lines of a scrambled letterhead file, or nothing when it is
// missing (errorNumber 53) or has fewer lines (62).  The file on disk is
// never left plain.
std::optional<std::vector<std::string>> LoadLetterhead(const char* fileName, int& errorNumber);
// The same for the results list: a missing or short file is a file error
// for the trainer's error handler.
std::vector<std::string> ReadLetterhead(const char* fileName);

// The result sheet of the evaluation's figures.
std::string ResultSheetText(const std::vector<std::string>& letterhead, const EvaluationFields& fields);
// The results list of a user's log lines (every line for the overview
// user) with the average of the list shown last.
std::string ResultsListText(const std::vector<std::string>& letterhead, std::string_view logContent,
                            const std::string& user, const ListTotals& totals, bool showActivity);

}  // namespace trainer
