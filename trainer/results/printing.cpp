// The two printouts of the trainer: the result sheet of the evaluation and
// the personal results list, each under the letterhead of its header file.
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/printer.h"
#include "services/settings.h"
#include "trainer/results/grading.h"
#include "trainer/results/internal.h"
#include "trainer/results/printout.h"
#include "trainer/results/results.h"
#include "trainer/results/resultslog.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kLetterheadLines = 13;

// Sends the printout, followed by the reset sequence on a laser printer.
// False when the printer did not take all of it.
bool SendPrintout(std::string text) {
  return services::SendPrintout(Trainer().printerPort, Trainer().printerKind, std::move(text));
}

}  // namespace

void Printout::At(int column, std::string_view text) {
  if (static_cast<int>(line_.size()) < column - 1) line_.resize(static_cast<std::size_t>(column - 1), ' ');
  line_ += text;
}

void Printout::EndLine() {
  text_ += line_;
  text_ += "\r\n";
  line_.clear();
}

void Printout::Line(int column, std::string_view text) {
  At(column, text);
  EndLine();
}

void Printout::EmptyLines(int count) {
  for (int i = 0; i < count; ++i) EndLine();
}

std::optional<std::vector<std::string>> LoadLetterhead(const char* fileName, int& errorNumber) {
  auto lines = services::ReadScrambledLines(fileName, services::GetSettings().scrambleKey);
  if (!lines) {
    errorNumber = services::kFileNotFound;
    return std::nullopt;
  }
  if (lines->size() < kLetterheadLines) {
    errorNumber = services::kInputPastEnd;
    return std::nullopt;
  }
  lines->resize(kLetterheadLines);
  return lines;
}

std::vector<std::string> ReadLetterhead(const char* fileName) {
  int errorNumber = 0;
  auto lines = LoadLetterhead(fileName, errorNumber);
  if (!lines) throw services::FileError{errorNumber};
  return *lines;
}

std::string ResultSheetText(const std::vector<std::string>& letterhead, const EvaluationFields& f) {
  const std::string rule(62, "─"_cp[0]);
  const std::string doubleRule(24, "═"_cp[0]);
  Printout p;
  for (const auto& line : letterhead) p.Line(1, line);
  p.EmptyLines(3);
  p.At(10, "NAME: " + f.userName);
  p.Line(57, "DATUM: " + f.date);
  p.Line(10, rule);
  p.EmptyLines(1);
  p.At(10, "PRÜFUNGSDAUER: "_cp + f.startTime + " - " + f.endTime);
  p.Line(56, "GESAMT: " + f.duration);
  p.Line(10, rule);
  p.EmptyLines(1);
  p.Line(10, "ART DER PRÜFUNG: "_cp + f.sessionTitle);
  p.Line(10, rule);
  p.EmptyLines(1);
  p.At(10, "FRAGEN: " + f.questionsText);
  p.At(28, "FEHLER: " + f.errorText);
  p.Line(46, "PUNKTEZAHL: " + f.pointsText + " VON" + f.pointsPossibleText);
  p.Line(10, rule);
  p.EmptyLines(3);
  p.Line(28, doubleRule);
  p.Line(29, "LEISTUNG: " + f.gradeText);
  p.Line(28, doubleRule);
  p.EmptyLines(3);
  return p.Text();
}

std::string ResultsListText(const std::vector<std::string>& letterhead, std::string_view logContent,
                            const std::string& user, const ListTotals& totals, bool showActivity) {
  const std::string rule(76, "─"_cp[0]);
  const bool everyone = user == kOverviewUser;
  Printout p;
  for (const auto& line : letterhead) p.Line(1, line);
  p.EmptyLines(3);
  p.Line(1, "Name          Datum      Uhr       Thema    Fragen  Dauer   Fehler Pkt  Note");
  p.Line(1, rule);
  p.EmptyLines(1);
  ForEachLogLine(logContent, [&](std::string_view line) {
    if (showActivity) PrintAt(" D > DRUCK ", 25, 20, 159);
    if (!everyone && LogLineName(line) != user) return true;
    LogFields f = LogFieldsOf(line);
    p.At(1, f.name);
    p.At(14, f.date);
    p.At(25, f.time);
    p.At(33, f.title);
    p.At(47, f.questions);
    p.At(52, f.duration);
    p.At(63, f.errors);
    p.At(68, f.points.substr(0, 3));  // the printed list has room for 3 digits
    p.Line(74, f.grade);
    return true;
  });
  p.EmptyLines(1);
  p.Line(1, rule);
  p.EmptyLines(1);
  const std::string average = AverageText(totals.gradeSum, totals.graded);
  if (!average.empty()) p.Line(45, "DURCHSCHNITTSNOTE BETRÄGT: "_cp + average);
  p.EmptyLines(2);
  return p.Text();
}

namespace {

// A warning of the printouts at (row, col) over the screen of slot 5: the
// tune, the text, a key, and the screen back.
void ReportPrintFailure(std::string_view text, int row, int col) {
  PlayNotes(services::kPrinterWarningTune);
  PrintAt(text, row, col, 207);
  WaitAnyKey();
  RestoreScreen(5);
}

}  // namespace

void ReportPrinterNotReady(int row) {
  ReportPrintFailure(services::PrinterNotReadyText(Trainer().printerPort), row, 5);
}

void PrintResultSheet() {
  SaveScreen(5);
  if (!CheckPrinter(Trainer().printerPort)) {
    ReportPrinterNotReady(24);
    return;
  }
  RestoreScreen(5);
  // Without its letterhead there is no sheet; the evaluation stays on the
  // screen as it was (the start-up's message says what is wrong).
  int errorNumber = 0;
  const auto letterhead = LoadLetterhead("FIKAT.CHR", errorNumber);
  if (!letterhead) {
    SaveScreen(5);
    ReportPrintFailure(" Die Datei 'FIKAT.CHR' IST NICHT VORHANDEN. BITTE ÜBERPRÜFEN !!! "_cp, 24, 8);
    return;
  }
  std::string text = ResultSheetText(*letterhead, CurrentEvaluation());
  if (!SendPrintout(std::move(text))) {
    // The printer went away while printing: said, not swallowed.
    SaveScreen(5);
    ReportPrinterNotReady(24);
  }
}

void PrintResultsList() {
  SaveScreen(5);
  if (!CheckPrinter(Trainer().printerPort)) {
    ReportPrinterNotReady(23);
    return;
  }
  RestoreScreen(5);
  auto letterhead = ReadLetterhead("FIKAS.CHR");
  auto log = ReadResultsLogText();
  std::string text = ResultsListText(letterhead, log ? std::string_view(*log) : std::string_view(), Trainer().currentUser,
                                     LastListTotals(), true);
  bool printed = SendPrintout(std::move(text));
  PrintAt(" D > DRUCK  ", 25, 20, 31);
  if (!printed) {
    SaveScreen(5);
    ReportPrinterNotReady(23);
  }
}

}  // namespace trainer
