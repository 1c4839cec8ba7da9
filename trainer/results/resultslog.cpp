#include "trainer/results/resultslog.h"

#include "bank/numbers.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "services/strings.h"

namespace trainer {

namespace {

constexpr std::size_t kZone = 14;

// Columns from..to (1-based, inclusive) of a line, shorter at its end.
std::string Columns(std::string_view line, std::size_t from, std::size_t to) {
  if (from > line.size()) return {};
  return std::string(line.substr(from - 1, to - from + 1));
}

}  // namespace

std::string FormatLogLine(const LogRecord& r) {
  const std::string* fields[] = {&r.userName, &r.date,     &r.time,   &r.title, &r.questions,
                                 &r.duration, &r.errors,   &r.points, &r.grade};
  std::string line;
  for (std::size_t k = 0; k < 9; ++k) {
    line.resize(kZone * k, ' ');
    line += fields[k]->substr(0, kZone - 1);
  }
  return line;
}

LogEntry ParseLogLine(std::string_view line) {
  LogEntry e;
  e.name = services::TrimRight(Columns(line, 1, 11));
  e.date = Columns(line, 15, 22);
  e.time = Columns(line, 29, 33);
  e.title = Columns(line, 43, 53);
  e.questions = Columns(line, 58, 60);
  e.duration = Columns(line, 71, 78);
  e.errors = Columns(line, 86, 88);
  e.points = Columns(line, 100, 103);
  e.grade = Columns(line, 113, 114);
  e.gradeNumber = bank::RoundToInteger(bank::NumericValue(e.grade));
  return e;
}

bool AppendToResultsLog(const LogRecord& record) {
  return services::AppendScrambledLine(kResultsLogFile, FormatLogLine(record), services::GetSettings().scrambleKey);
}

std::optional<std::vector<std::string>> ReadResultsLog() {
  return services::ReadScrambledLines(kResultsLogFile, services::GetSettings().scrambleKey);
}

}  // namespace trainer
