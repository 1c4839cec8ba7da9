// The question bank as the exchange formats see it: topics holding
// questions of three kinds (choice, numerical, short answer), each with its
// text, answers, points, explanation and the picture it names.  Texts stay
// CP437 here; the writers turn them into UTF-8.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bank/linefiles.h"
#include "bank/questiontext.h"
#include "bank/records.h"

namespace exchange {

enum class QuestionKind { kChoice, kNumerical, kShortAnswer };

struct ExportQuestion {
  int number = 0;
  std::string name;  // the number in four digits and the first words
  QuestionKind kind = QuestionKind::kShortAnswer;
  // The question's text lines without trailing blanks, empty lines at the
  // end dropped; for a choice question without its choice lines.
  std::vector<std::string> text;
  std::vector<std::string> choices;  // the texts of the choice lines 1) ... n)
  int rightChoice = 0;               // 1 .. choices.size()
  // Short answer: the solution with its blanks removed (as the trainer
  // compares it).  Numerical: the number with "." as its decimal point.
  std::string answer;
  int points = 1;
  std::vector<std::string> explanation;  // as text, trailing empty lines dropped
  std::string picture;                   // the GRAFIK.DAX picture the text names, or empty
  // Parameters 1 .. 3 as stored, blanks removed; no exchange format has a
  // field for them.
  std::string questionLines, answerLength, highestChoice;
};

struct ExportTopic {
  std::string title;
  std::vector<ExportQuestion> questions;
};

struct ExportBank {
  std::vector<ExportTopic> topics;
  // What the export report tells the user (UTF-8): choice questions written
  // as short answers, questions outside every topic, and the like.
  std::vector<std::string> notes;
};

// The choice lines of the bank's rule (bank/questiontext.h).
using bank::ChoiceLine;
using bank::kChoiceIndent;
using bank::ParseChoiceLine;

// A solution (or a number of a GIFT file) as a number: optional sign,
// digits with at most one "," or "." as the decimal point, blanks ignored.
// The number with "." as the point, or empty when it is no such number.
std::string NumberOfSolution(std::string_view solution);

// The lines of a text block without trailing blanks, trailing empty lines
// dropped.
std::vector<std::string> TrimmedLines(const std::vector<std::string>& lines);

ExportQuestion MakeExportQuestion(int number, const bank::QuestionRecord& question, const bank::HelpRecord& help,
                                  const std::vector<bank::PictureEntry>& pictures, std::vector<std::string>& notes);

// The bank of the current directory: every topic of THEMEN.DAX with its
// questions (numbers beyond the bank skipped); questions that belong to no
// topic follow in a topic of their own.  Records the trainer cannot ask are
// left out and named in the notes.  Throws services::FileError when
// FRAGEN.DAX is missing or a file of the bank that is there cannot be read.
ExportBank ReadBankForExport();

// The category path of a topic in the platform formats (UTF-8):
// "$course$/top/" and the title, a "/" in the title doubled (a single one
// separates categories).
std::string CategoryPath(std::string_view cp437Title);
// The platform compares a short answer with "*" as a wildcard: a star of
// the solution is written "\*".
std::string WildcardEscaped(std::string_view s);

inline constexpr const char* kNoTopicTitle = "Ohne Themenbereich";

}  // namespace exchange
