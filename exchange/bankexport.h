// The question bank as the exchange formats see it: topics holding
// questions of four kinds (choice, true/false, numerical, short answer),
// each with its text, answers, points, explanation and the picture it
// names.  Texts stay CP437 here; the writers turn them into UTF-8.  The
// bank is read a question at a time, so an export of any bank holds one
// question in memory.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/linefiles.h"
#include "bank/questiontext.h"
#include "bank/records.h"

namespace exchange {

enum class QuestionKind { kChoice, kTrueFalse, kNumerical, kShortAnswer };

struct ExportQuestion {
  int number = 0;
  std::string name;  // the number in four digits and the first words
  QuestionKind kind = QuestionKind::kShortAnswer;
  // The question's text lines without trailing blanks, empty lines at the
  // end dropped; for a choice question without its choice lines.
  std::vector<std::string> text;
  std::vector<std::string> choices;  // the texts of the choice lines 1) ... n)
  int rightChoice = 0;               // 1 .. choices.size()
  bool truth = false;                // true/false: "Richtig" is right
  // Short answer: the solution as it is written, without blanks at its
  // ends (the trainer takes it with and without its blanks).  Numerical:
  // the number with "." as its decimal point.
  std::string answer;
  int points = 1;
  std::vector<std::string> explanation;  // as text, trailing empty lines dropped
  // The GRAFIK.DAX picture the text names as a file ("Bild OHMKREIS",
  // "OHMKREIS.PCX"), or empty.
  std::string picture;
  // Parameters 1 .. 3 as stored, blanks removed; no exchange format has a
  // field for them.
  std::string questionLines, answerLength, highestChoice;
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

// The question of the bytes of a FRAGEN.DAX and a HELP.DAX record (shorter
// ones blank-filled), with the record's parameters and their prepared
// form, as the exchange formats see it, put into q; a choice question
// without recognisable choice lines is named in notes.  lines is room for
// the text lines; q and lines keep their strings for the next question.
void MakeExportQuestion(int number, std::string_view questionBytes, std::string_view helpBytes,
                        const bank::QuestionRecord& parameters, const bank::PreparedQuestion& prepared,
                        const std::vector<bank::PictureEntry>& pictures, std::vector<std::string>& notes,
                        std::vector<std::string>& lines, ExportQuestion& q);

// The bank of the current directory for an export: every topic of
// THEMEN.DAX with its questions (numbers beyond the bank skipped);
// questions that belong to no topic follow in a topic of their own.
// Records the trainer cannot ask are left out and named in the notes.
class ExportReader {
 public:
  // Opens the bank; throws services::FileError when FRAGEN.DAX is missing
  // or a file of the bank that is there cannot be read.
  ExportReader();
  ~ExportReader();
  ExportReader(const ExportReader&) = delete;
  ExportReader& operator=(const ExportReader&) = delete;
  // topic(title) before the questions of each topic that has any, then
  // question(q) for each of them, in order.  Stops when a callback returns
  // false; false when it stopped or a record could not be read (error code
  // set).
  bool Visit(const std::function<bool(const std::string& title)>& topic,
             const std::function<bool(const ExportQuestion& q)>& question);
  // What the export report tells the user (UTF-8): choice questions
  // written as short answers, questions outside every topic, and the like.
  std::vector<std::string> notes;

 private:
  // Reads the records from n on into the window unless n is in it.
  bool Window(int n);
  static constexpr int kWindow = 256;
  enum State : char { kUnread, kUsable, kUnusable };
  int questions_ = -1, help_ = -1;
  int count_ = 0;
  std::vector<State> state_;  // record n at index n
  bank::QuestionRecord parameters_;  // of the record being read
  ExportQuestion current_;           // the question handed to Visit's callback
  std::vector<std::string> lines_;
  std::string questionBytes_, helpBytes_;  // the window: records first_ ...
  int first_ = 0, loaded_ = 0;
  std::vector<bank::TopicEntry> topics_;
  std::vector<bank::PictureEntry> pictures_;
};

// The text without the trainer's instruction for the picture key (the
// part in brackets that says "Taste F3", or the line that says it), for a
// text whose picture is shown beside it.
std::vector<std::string> WithoutPictureKey(const std::vector<std::string>& lines);

// The category path of a topic in the platform formats (UTF-8):
// "$course$/top/" and the title, a "/" in the title doubled (a single one
// separates categories).
std::string CategoryPath(std::string_view cp437Title);
// The platform compares a short answer with "*" as a wildcard: a star of
// the solution is written "\*".
std::string WildcardEscaped(std::string_view s);

inline constexpr const char* kNoTopicTitle = "Ohne Themenbereich";

}  // namespace exchange
