// What the results screens share among themselves: the figures of the
// evaluation on show (read by the result sheet) and the totals of the last
// personal list (read by the list printout).
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"

namespace trainer {

// The result fields of the evaluation.
struct EvaluationFields {
  std::string userName;
  std::string date;
  std::string startTime, endTime;
  std::string sessionTitle;
  std::string questionsText;       // " 12"
  std::int16_t errorCount = 0;
  std::string errorText;           // " 3"
  std::string pointsText;          // " 25"
  std::string pointsPossibleText;  // " 30"
  std::string duration;            // hh:mm:ss
  std::string gradeDigit;          // "1".."6" or empty
  std::string gradeText;
};
EvaluationFields& CurrentEvaluation();

// The totals of the personal list shown last: its average line is printed
// with the list.  Wider than the 16 bits of old, so that a long log cannot
// wrap them round.  A session without a grade is listed and counted, but
// its empty grade is no 0 in the average.
struct ListTotals {
  long long count = 0;
  long long graded = 0;  // lines with a grade
  long long gradeSum = 0;
};
ListTotals& LastListTotals();

// Copies a full-screen image to the screen cell by cell in the dissolving
// pattern of the evaluation: four passes over every fourth column, shifted
// by one from row to row within bands of four rows and from pass to pass.
void DissolveImage(const console::ScreenImage& image, int firstCellOffset);

// Waits for the next key by polling and returns its key string.  Keys
// typed ahead count (WaitKey would drop them): the list's page ends and
// the messages of the results screens take them as they come.
std::string WaitAnyKey();

// The screen-side half of a printer that is not ready: the tune, the
// message at (row, 5) (no printer set, or the printer switched off), a
// key, and the screen of slot 5 back.
void ReportPrinterNotReady(int row);

}  // namespace trainer
