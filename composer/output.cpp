// The exam on paper (F4) and as the plain text file KLAUSUR.TXT (F5): for
// each number of KLAUSUR.NUR in file order its number and the 18 text lines
// of the question; solutions and parameters stay out.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bank/linefiles.h"
#include "bank/records.h"
#include "composer/composer.h"
#include "composer/internal.h"
#include "console/console.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/printer.h"
#include "services/strings.h"

namespace composer {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::optional<std::vector<std::int16_t>> ExamForOutput() {
  if (!services::FileExists(kExamFile)) {
    Write(" Klausur-Datei nicht vorhanden...", 23, 24, 79);
    WaitAnyKey();
    return std::nullopt;
  }
  std::string content;
  {
    services::FileLock lock(kExamFile, services::FileLock::kShared, false);
    if (!lock.Held() || !services::ReadAll(lock.Fd(), content)) {
      HandleFileError(services::LastErrorCode() ? services::LastErrorCode() : services::kDeviceIoError, kOpOther);
      return std::nullopt;
    }
  }
  if (ExamNumberCount(content) > kMaxExamNumbers) {
    Write(" Die Klausur hat mehr als 200 Fragen - mit F2 ansehen und kürzen... "_cp, 23, 6, 79);
    WaitAnyKey();
    return std::nullopt;
  }
  return bank::ParseExamList(content);
}

namespace {

// The 18 text lines of question n, or nothing (after the message) when n
// is no question of the bank: the output stops there.
std::optional<std::vector<std::string>> QuestionText(int n) {
  int count = bank::QuestionCount();
  if (n <= 0 || n > count) {
    Write(" Keine Klausur-Datei vorhanden... ", 12, 24, 79);
    return std::nullopt;
  }
  bank::QuestionRecord record = bank::ReadQuestion(n);
  return std::vector<std::string>(record.textLines.begin(), record.textLines.end());
}

// The output met a number outside the bank: what was produced stays, the
// user is told, and the main screen is drawn anew.
void StopAtBadNumber() {
  services::CloseAllFiles();
  WaitAnyKey();
}

// Where KLAUSUR.TXT was written, on rows 22 and 23 until a key is pressed,
// so that the teacher finds the file (a path too long for the row keeps
// its end).
void ShowWhereWritten() {
  constexpr std::size_t kWidth = console::kColumns - 2;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  const std::string name = services::FindFile(kExamTextFile).value_or(kExamTextFile);
  std::string path = services::Utf8ToCp437((ec ? std::filesystem::path(name) : here / name).string());
  if (path.size() + 2 > kWidth) path = "..." + path.substr(path.size() + 5 - kWidth);
  auto padded = [&](std::string text) {
    text.resize(kWidth, ' ');
    return text;
  };
  Write(padded(" KLAUSUR.TXT WURDE GESCHRIEBEN - BELIEBIGE TASTE DRÜCKEN... "_cp), 22, 2, 31);
  Write(padded(" " + path), 23, 2, 31);
  WaitAnyKey();
}

std::string Lines(const std::vector<std::string>& textLines) {
  std::string out;
  for (const auto& line : textLines) {
    out += line;
    out += kLineEnd;
  }
  return out;
}

}  // namespace

std::string ExamTextTitleLine() { return std::string(27, ' ') + "SAPIENTRON Version 1.1" + std::string(kLineEnd); }

std::string ExamTextBlock(int number, const std::vector<std::string>& textLines) {
  std::string out(kLineEnd);
  out += "Frage-Nr: " + services::NumberText(number) + " ";
  out += kLineEnd;
  out += kLineEnd;
  return out + Lines(textLines);
}

std::string PrintoutBlock(int number, const std::vector<std::string>& textLines) {
  std::string out(kLineEnd);
  out += "FRAGE-NR: " + services::NumberText(number) + " ";
  out += kLineEnd;
  out += std::string(13, '-');
  out += kLineEnd;
  return out + Lines(textLines);
}

int ExamNumberCount(std::string_view content) {
  int count = 0;
  bool inNumber = false;
  for (char c : content) {
    if (c == 26) break;
    bool separator = c == '\r' || c == '\n' || c == ',' || c == ' ' || c == '\t';
    if (!separator && !inNumber) ++count;
    inNumber = !separator;
  }
  return count;
}

namespace {

// The printer warning over the screen: the tune, the text that fits the
// printer setting, a key, and the screen back as it was.
void ReportPrinterNotReady(const console::CellBuffer& screen) {
  console::PlayNotes(services::kPrinterWarningTune);
  Write(services::PrinterNotReadyText(kPrinterPort), 23, 5, 207);
  WaitAnyKey();
  console::RestoreRect(1, 1, console::kRows, console::kColumns, screen);
}

}  // namespace

void PrintExam() {
  std::string kind = services::ReadPrinterKind().value_or("M");
  console::CellBuffer saved;
  console::SaveRect(1, 1, console::kRows, console::kColumns, saved);
  if (!services::CheckPrinter(kPrinterPort)) return ReportPrinterNotReady(saved);
  auto exam = ExamForOutput();
  if (!exam) return;
  // One printout for the whole exam, so that a spooler gets one job; a
  // number outside the bank ends it, and what came before is printed.
  std::string printout;
  bool complete = true;
  for (int n : *exam) {
    auto text = QuestionText(n);
    if (!text) {
      complete = false;
      break;
    }
    printout += PrintoutBlock(n, *text);
  }
  if (complete) Write(" DRUCKER IN AKTION !!! ", 23, 30, 207);
  // A printer that goes away while printing, a spooler command that fails
  // or does not end in time: said, as before printing, not swallowed.
  // The page reset of a laser printer ends a whole exam only.
  const std::string_view resetKind = complete ? std::string_view(kind) : "M";
  const bool printed = services::SendPrintout(kPrinterPort, resetKind, std::move(printout));
  if (!complete) StopAtBadNumber();
  if (!printed) return ReportPrinterNotReady(saved);
  if (complete) Write(Run("█"_cp, 30), 23, 30, 7);
}

void WriteExamText() {
  auto exam = ExamForOutput();
  if (!exam) return;
  Write(" AUSGABE AlS ASCII-DATEI 'KLAUSUR.TXT' ", 23, 23, 207);
  std::string content = ExamTextTitleLine();
  for (int n : *exam) {
    auto text = QuestionText(n);
    if (!text) {
      // Only a complete exam replaces the text file: an old KLAUSUR.TXT
      // stays as it was.
      Write(" KLAUSUR.TXT wurde nicht geschrieben.  ", 23, 23, 79);
      StopAtBadNumber();
      return;
    }
    content += ExamTextBlock(n, *text);
  }
  // Written whole through a temporary file: another program never reads a
  // half-written KLAUSUR.TXT, and the old one is there until the new one is.
  if (!services::ReplaceFile(kExamTextFile, content))
    RefuseUnchanged("KLAUSUR.TXT KANN NICHT GESCHRIEBEN WERDEN"_cp, services::LastErrorCode());
  ShowWhereWritten();
}

}  // namespace composer
