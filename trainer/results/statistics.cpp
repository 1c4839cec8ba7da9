// The statistics screen: the learner's log totals and the topic areas of
// the recurring mistakes from the personal error file.
#include <array>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "console/console.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/strings.h"
#include "trainer/quiz/session.h"
#include "trainer/results/grading.h"
#include "trainer/results/internal.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/results/statistics.h"
#include "trainer/shell/restart.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

// Serves as both the parse limit and the deletion mark in TakeErrorNumbers: a list of exactly this
// length means the file held at least that many.
constexpr std::size_t kMaxErrorNumbers = 200;

void DrawFigures(const LogTotals& totals) {
  PrintAt(services::NumberText(totals.questions), 15, 15, 112);
  PrintAt(services::NumberText(totals.errors), 17, 15, 112);
  PrintAt(totals.firstDate + " - " + totals.lastDate, 9, 16, 112);
  PrintAt(services::NumberText(totals.sessions), 11, 15, 112);
  PrintAt(TotalTimeText(totals.seconds), 13, 16, 112);
  PrintAt(AverageText(totals.gradeSum, totals.graded), 19, 15, 112);
}

// Counts each error number in the first topic whose range holds it.
// False when a number lies outside every topic.
bool CountTopicErrors(const std::vector<int>& numbers, std::vector<TopicErrors>& topics) {
  bool allFound = true;
  for (int q : numbers) {
    bool found = false;
    // The break keeps overlapping ranges from counting an error twice: with topics 1-50 and 40-90,
    // question 45 raises only the first. A miss does not stop the loop, so the remaining numbers
    // are still counted.
    for (auto& t : topics)
      if (t.first <= q && q <= t.last) {
        ++t.count;
        found = true;
        break;
      }
    if (!found) allFound = false;
  }
  return allFound;
}

// Leaves by exception, so ShowStatistics never gets to its own RestoreScreen(5); the screen is
// cleared here instead.
[[noreturn]] void RangeError() {
  DrawBox(11, 4, 14, 77, 1, 15);
  PrintAt(" FEHLER!!! VERMUTLICH IST DER THEMENBEREICH NICHT KORREKT DIMENSIONIERT.", 12, 5, 31);
  PrintAt(std::string(72, "█"_cp[0]), 13, 5, 1);
  PrintAt(" - BITTE MIT 'KONFIG.EXE' NACHSEHEN  - ", 13, 22, 143);
  WaitAnyKey();
  ClearScreen();
  throw TrainerRestart{};
}

// Lists the first 16 topics with at least 3 errors in topic order, not by size. The shares refer
// to the listed topics alone: counts 5, 2 and 3 give a total of 8, and the 2 is left out. Drawing
// needs a second pass because the total is known only after the first.
void DrawTopicShares(const std::vector<TopicErrors>& topics) {
  std::vector<const TopicErrors*> listed;
  int total = 0;
  for (const auto& t : topics)
    if (t.count >= 3 && listed.size() < 16) {
      listed.push_back(&t);
      total += t.count;
    }
  for (std::size_t k = 0; k < listed.size(); ++k) {
    const int row = 6 + static_cast<int>(k);
    PrintAt(listed[k]->title, row, 47, 79);
    std::string share = ShareText(listed[k]->count, total);
    if (!share.empty()) PrintAt(share, row, 75, 78);
  }
}

void ShowHelp() {
  // Slot 7, because slot 5 still holds the screen that ShowStatistics puts back at the end.
  SaveScreen(7);
  DrawBox(8, 5, 16, 76, 1, 47);
  auto content = services::ReadWholeFile("sahelp.dax");
  if (!content) {
    RestoreScreen(7);
    throw services::FileError{services::kFileNotFound};
  }
  auto lines = services::SplitLines(*content);
  // Seven lines fill rows 9 to 15; an eighth would overwrite the bottom border in row 16.
  for (std::size_t i = 0; i < 7 && i < lines.size(); ++i) {
    // The box holds 70 characters a line.
    PrintAt(lines[i].substr(0, 70), 9 + static_cast<int>(i), 6, 32);
  }
  WaitAnyKey();
  RestoreScreen(7);
}

void DeleteErrorFile(const std::string& name) {
  // An empty name is how ShowStatistics marks a learner without a usable error file. A second F2
  // finds no file and does nothing.
  if (name.empty() || !services::FileExists(name)) return;
  SaveScreen(7);
  DrawBox(10, 16, 12, 63, 1, 15);
  PrintAt(" DIE PERSÖNLICHE FEHLER-DATEI WIRD GELÖSCHT ! "_cp, 11, 17, 143);
  {
    // The block ends the lock before the delay, so a session waiting to append is not held up
    // while the message stands.
    services::FileLock lock(name, services::FileLock::kExclusive, false);
    services::RemoveFile(name);
  }
  Delay(400, CalibrateDelay());  // half a second to read it
  RestoreScreen(7);
}

}  // namespace

// 3725 seconds give 01:02:05. The sign of a negative total is dropped.
std::string TotalTimeText(long long seconds) {
  if (seconds < 0) seconds = -seconds;
  // More than two hour digits when the total reaches 100 hours.
  return services::TwoDigits(static_cast<int>(seconds / 3600)) + ":" +
         services::TwoDigits(static_cast<int>(seconds % 3600 / 60)) + ":" +
         services::TwoDigits(static_cast<int>(seconds % 60));
}

void AddToTotals(LogTotals& totals, std::string_view line, const std::string& user) {
  LogFields f = LogFieldsOf(line);
  // Must stay above the user filter, which would otherwise limit it to the learner's own lines.
  // The fields are views into the line, so the dates are copied.
  totals.lastDate.assign(f.date);
  if (user != kOverviewUser && f.name != user) return;
  // A zero session count marks the user's first line, so this test has to come before the
  // increment.
  if (totals.sessions == 0) totals.firstDate = f.date;
  ++totals.sessions;
  AddGrade(GradeNumberOf(f.grade), totals.graded, totals.gradeSum);
  totals.seconds += services::TimeToSeconds(f.duration);
  totals.errors += LogNumber(f.errors);
  totals.questions += LogNumber(f.questions);
}

LogTotals SumResultsLog(std::string_view logContent, const std::string& user) {
  LogTotals totals;
  ForEachLogLine(logContent, [&](std::string_view line) {
    AddToTotals(totals, line, user);
    return true;
  });
  return totals;
}

LogTotals SumResultsLogFile(const std::string& user, std::size_t minStretch) {
  // A long log is summed in stretches at once; the sums of the stretches
  // add up in the order of the log.  Each on cache lines of its own: the
  // threads write them for every line.
  struct alignas(128) Stretch {
    LogTotals totals;
    bool lines = false;
  };
  std::array<Stretch, kLogStretches> stretches;
  const int n = ForEachResultsLogLineInStretches(
      [&](int k, std::string_view line) {
        Stretch& s = stretches[static_cast<std::size_t>(k)];
        s.lines = true;
        AddToTotals(s.totals, line, user);
      },
      minStretch);
  LogTotals totals;
  for (int k = 0; k < n; ++k) {
    const Stretch& s = stretches[static_cast<std::size_t>(k)];
    if (!s.lines) continue;
    if (totals.sessions == 0) totals.firstDate = s.totals.firstDate;
    totals.lastDate = s.totals.lastDate;
    totals.sessions += s.totals.sessions;
    totals.graded += s.totals.graded;
    totals.gradeSum += s.totals.gradeSum;
    totals.seconds += s.totals.seconds;
    totals.questions += s.totals.questions;
    totals.errors += s.totals.errors;
  }
  return totals;
}

// Two separators in a row enclose an empty item, which is skipped: "12, 7" followed by CR LF gives
// 12 and 7.
std::vector<int> ParseErrorNumbers(std::string_view content, std::size_t limit) {
  std::vector<int> numbers;
  std::size_t pos = 0;
  while (numbers.size() < limit && pos < content.size()) {
    if (content[pos] == '\x1a') break;
    auto end = content.find_first_of(" \t\r\n,\x1a", pos);
    if (end == std::string_view::npos) end = content.size();
    if (end > pos) numbers.push_back(bank::RoundToInteger(bank::NumericValue(content.substr(pos, end - pos))));
    // Character 1A ends the text as in DOS files: the item before it still counts, everything
    // after it is ignored.
    pos = end == content.size() || content[end] == '\x1a' ? content.size() : end + 1;
  }
  return numbers;
}

std::vector<int> TakeErrorNumbers(const std::string& name) {
  // Held exclusively, so that a session of the same learner appending at
  // this moment waits and then writes into a new file.
  services::FileLock lock(name, services::FileLock::kExclusive, false);
  if (!lock.Held()) return {};
  std::string content;
  if (!services::ReadAll(lock.Fd(), content)) return {};
  std::vector<int> numbers = ParseErrorNumbers(content, kMaxErrorNumbers);
  // Removed while the lock is still held, so no append can slip in between reading and deleting.
  // The numbers are still returned, so this screen shows them one last time; with 199 the file
  // stays.
  if (numbers.size() == kMaxErrorNumbers) services::RemoveFile(name);
  return numbers;
}

void ShowStatistics() {
  const TrainerState& t = Trainer();
  SaveScreen(5);
  DrawBox(11, 23, 13, 58, 1, 207);
  PrintAt("   STATISTIK WIRD AUSGEWERTET...  ", 12, 24, 79);

  const LogTotals totals = SumResultsLogFile(t.currentUser);

  ScreenImage analysis;
  if (LoadScreenImage("ANALYSE.SCR", analysis) != ImageLoad::kOk) {
    RestoreScreen(5);
    throw services::FileError{services::kFileNotFound};
  }
  RestoreFromImage(1, 1, kRows, kColumns, kColumns, analysis.data(), 0);
  DrawFigures(totals);

  if (services::FileExists(bank::kTopicFile)) {
    ShowCursor(false);
    std::vector<TopicErrors> topics;
    for (const auto& entry : bank::ReadTopics())
      topics.push_back({entry.firstQuestion, entry.lastQuestion, entry.topicTitle, 0});

    // A name holding a directory separator would point outside the program
    // directory: such a learner has no error file that may be read or
    // deleted.
    std::string errorFile = ErrorProtocolFile(t.currentUser);
    if (errorFile.find('/') != std::string::npos) errorFile.clear();
    std::vector<int> numbers = errorFile.empty() ? std::vector<int>{} : TakeErrorNumbers(errorFile);
    if (!CountTopicErrors(numbers, topics)) RangeError();
    DrawTopicShares(topics);

    for (;;) {
      const int k = WaitKey();
      if (k == -key::kF1) ShowHelp();
      else if (k == -key::kF2) DeleteErrorFile(errorFile);
      else if (k == key::kEsc) break;
    }
  }
  RestoreScreen(5);
}

}  // namespace trainer
