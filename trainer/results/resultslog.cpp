/*
 * Turns graded sessions into fixed-column lines of the scrambled results log and reads them back
 * line by line, whole, or in parallel stretches. FormatLogLine and the column ranges of
 * LogFieldsOf describe the same layout and must change together. Each access passes the same file
 * name and the scramble key from the settings to the services helpers.
 */
#include "trainer/results/resultslog.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "bank/numbers.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/settings.h"

namespace trainer {

namespace {

constexpr std::size_t kZone = 14;

}  // namespace

// A field is cut to 13 characters, so the line never exceeds 14 * k when field k starts: resize
// only pads, and the grade lands at offset 112, column 113.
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

int LogNumber(std::string_view field) {
  // The fields hold a few digits between blanks; those are read directly,
  // anything else by the general rule.
  int value = 0, digits = 0;
  bool afterDigits = false;
  for (char c : field) {
    if (c == ' ') {
      afterDigits = digits > 0;
      continue;
    }
    // A sign, a fifth digit or a digit after a gap, as in "1 2", sends the whole field to the
    // general rule; " 3 " stays here and gives 3, blanks give 0.
    if (c < '0' || c > '9' || afterDigits || ++digits > 4) return bank::RoundToInteger(bank::NumericValue(field));
    value = value * 10 + (c - '0');
  }
  return value;
}

int GradeNumberOf(std::string_view gradeField) { return LogNumber(gradeField); }

LogEntry ParseLogLine(std::string_view line) {
  LogFields f = LogFieldsOf(line);
  LogEntry e;
  e.name = f.name;
  e.date = f.date;
  e.time = f.time;
  e.title = f.title;
  e.questions = f.questions;
  e.duration = f.duration;
  e.errors = f.errors;
  e.points = f.points;
  e.grade = f.grade;
  e.gradeNumber = GradeNumberOf(f.grade);
  return e;
}

bool AppendToResultsLog(const LogRecord& record) {
  return services::AppendScrambledLine(kResultsLogFile, FormatLogLine(record), services::GetSettings().scrambleKey);
}

bool ForEachResultsLogLine(const std::function<bool(std::string_view)>& visit) {
  return services::ForEachScrambledLine(kResultsLogFile, services::GetSettings().scrambleKey, visit);
}

int ForEachResultsLogLineInStretches(const std::function<void(int, std::string_view)>& visit, std::size_t minStretch) {
  services::ScrambledSnapshot log;
  if (!log.Open(kResultsLogFile, services::GetSettings().scrambleKey)) return -1;
  const std::size_t length = log.Length();
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // With 1 MiB as minimum and 8 cores, 3 MiB give 3 stretches and 9 MiB give 4; the lower bound 1
  // keeps the divisions below valid for an empty log.
  const int stretches = static_cast<int>(
      std::clamp<std::size_t>(length / std::max<std::size_t>(minStretch, 1), 1, std::min<std::size_t>(cores, kLogStretches)));
  std::atomic<bool> read{true};
  auto goOver = [&](int k) {
    const std::size_t from = length / stretches * k;
    // The last stretch takes the remainder: 10 bytes in 3 stretches are cut at 3 and 6, and the
    // last ends at 10.
    const std::size_t to = k + 1 == stretches ? length : length / stretches * (k + 1);
    const bool ok = services::ForEachScrambledLineIn(log, from, to, [&](std::string_view line) {
      visit(k, line);
      return true;
    });
    if (!ok) read = false;
  };
  std::vector<std::thread> helpers;
  for (int k = 1; k < stretches; ++k) {
    // A thread the system cannot give: that stretch is gone over here.
    try {
      helpers.emplace_back(goOver, k);
    } catch (const std::system_error&) {
      goOver(k);
    }
  }
  goOver(0);
  // The helpers use this function's locals by reference, so all must finish before it returns or
  // looks at the read flag.
  for (std::thread& helper : helpers) helper.join();
  if (read) return stretches;
  services::SetErrorCode(services::kDeviceIoError);
  // Some lines may already have been visited, so the caller must discard what it gathered.
  return -1;
}

std::optional<std::string> ReadResultsLogText() {
  return services::ReadScrambled(kResultsLogFile, services::GetSettings().scrambleKey);
}

std::optional<std::vector<std::string>> ReadResultsLog() {
  return services::ReadScrambledLines(kResultsLogFile, services::GetSettings().scrambleKey);
}

}  // namespace trainer
