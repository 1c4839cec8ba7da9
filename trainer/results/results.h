// Results of the trainer: the evaluation of a graded session with its
// grade, the results log, the personal list, the statistics and the
// printouts (result sheet and results list).
#pragma once
#include <cstdint>
#include <string>

#include "services/printer.h"

namespace trainer {

// The figures of the first evaluation of a session.  Every later
// evaluation of the same session shows these copies.
struct FrozenResult {
  bool valid = false;  // filled by a first evaluation, not yet dropped by a new session
  std::string userName;
  std::string date;          // dd.mm.yy
  std::string sessionTitle;
  std::string questionsText;  // the sessionSize text written into the log (" 20")
  std::string duration;       // hh:mm:ss
  std::int16_t errorCount = 0;
  std::string pointsText;     // " 25"
  std::string startTime, endTime;
  std::string gradeText;
};
FrozenResult& Frozen();

// The evaluation command: called by the session at its normal end and by
// AUSWERTUNG / BILDSCHIRM.  Grades a finished session, writes its log line
// once, and offers the replay of the wrong answers (P), the result sheet
// (D), the statistics (S) and ESC back to the main menu.
void Evaluate();
// AUSWERTUNG / BILDSCHIRM: the last evaluated session again, with its
// frozen figures; nothing is written, and nothing is shown when no session
// of this run has been evaluated since the last session started.
void ShowEvaluationAgain();
// Clears the result fields of the evaluation (a new session starts).
void ClearEvaluationFields();
// Forgets the results state of this run (a restart of the trainer, tests).
void ResetResults();

// AUSWERTUNG / LISTE: the user's lines of the results log, page by page,
// with the grade average; the overview user sees every line.
void ShowResultsList();
// AUSWERTUNG / STATISTIK and S on the evaluation screen: log totals and
// the topics of the personal error file.
void ShowStatistics();

// The printer-ready test of the printouts (shared with the composer).
using services::CheckPrinter;
// D on the evaluation screen: the result sheet of the current evaluation.
void PrintResultSheet();
// D at the end of the personal list: the results list with its average.
void PrintResultsList();

}  // namespace trainer
