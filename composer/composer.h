// KLAUSUR, the exam composer: a teacher pages through the questions of a
// topic area and marks the ones that make up the prepared exam KLAUSUR.NUR,
// which the trainer offers as a formal exam.  The exam can be reviewed and
// thinned out (F2), deleted (F3), printed (F4), written as the plain text
// file KLAUSUR.TXT (F5) or as a PDF exam paper with its key (F6).  ESC
// hands over to konfig.
#pragma once
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace composer {

inline constexpr const char* kExamFile = "KLAUSUR.NUR";
inline constexpr const char* kReviewFile = "KLSRCOPY.NUR";
inline constexpr const char* kExamTextFile = "KLAUSUR.TXT";
inline constexpr int kMaxExamNumbers = 200;
inline constexpr int kPrinterPort = 1;

enum class BrowseMode { kMarking, kReview };

// What the composer keeps while it runs; nothing survives a program run
// except the two exam files.
struct ComposerState {
  std::int16_t questionCount = 0;  // of FRAGEN.DAX, taken anew for every question shown
  std::vector<std::int16_t> browseList;
  int index = 1;  // position in browseList, from 1
  BrowseMode mode = BrowseMode::kMarking;
  int firstQuestion = 0, lastQuestion = 0;  // of the chosen topic
  std::string title;    // row-1 title of the marking browse (CP437)
  int titleColumn = 27;
  std::int16_t marked = 0;  // "MARKIERTE FRAGEN:"; not taken from the exam file
  // Set by the first append to an exam or review file; before that a file
  // error ends the program.
  bool handlerInstalled = false;
  // A keep of the running review could not be appended: its result would
  // miss a question, so the review leaves the exam as it was.
  bool reviewAppendFailed = false;
};
ComposerState& State();
// Makes the state afresh (tests running the composer in-process).
void ResetState();

// The program body of klausur (run inside console::RunProgram).
int RunComposer();
// klausur with arguments, without a screen:
//   klausur --pdf DATEI [--loesungen DATEI] [--varianten N]
// Exit status 0 written, 1 refused or failed (the report says why), 2 a
// command line it does not understand.
int RunKlausurCommand(const std::vector<std::string>& args, std::ostream& out);

// The screens and commands of the main screen.
void BrowseQuestions(BrowseMode mode);
void ReviewExam();   // F2
void DeleteExam();   // F3
void PrintExam();    // F4
void WriteExamText();  // F5
// F6: the exam paper and its key as KLAUSUR.PDF and KLAUSUR-LOESUNG.PDF
// beside KLAUSUR.TXT, in 1 to 6 versions; printed when the printer is a
// command.
void WriteExamPdf();
void ShowHelp();     // F1

// ---- Output layouts (CP437 bytes, lines ended by CR LF) ----------------------
// First line of KLAUSUR.TXT.
std::string ExamTextTitleLine();
// The block of one question in KLAUSUR.TXT: empty line, "Frage-Nr: " with
// the number between blanks, empty line, the 18 stored text lines.
std::string ExamTextBlock(int number, const std::vector<std::string>& textLines);
// The block of one question in the printout: empty line, "FRAGE-NR: " with
// the number between blanks, 13 hyphens, the 18 stored text lines.
std::string PrintoutBlock(int number, const std::vector<std::string>& textLines);

// ---- The exam file ----------------------------------------------------------------
// How many numbers an exam file's content holds (all of them, beyond 200
// too), read by the rule of KLAUSUR.NUR: separated by line ends, commas
// or blanks, a Ctrl-Z ends the content.
int ExamNumberCount(std::string_view content);

}  // namespace composer
