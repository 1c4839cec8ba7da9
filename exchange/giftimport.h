// The questions of a platform file (GIFT or Moodle XML, read into
// GiftQuestion records) into the question bank: every question becomes a
// bank record, appended after the existing questions, and every category a
// new topic of THEMEN.DAX.  A question of a kind the bank does not know is
// reported and skipped; a question the bank cannot hold as it is (a text
// too long for its lines, a solution too long for its field, too many
// choices, one question more than the topic table can number) refuses the
// whole import, and then nothing changes.  The import takes the questions
// one at a time and keeps only the new records' bytes; the new bank and
// topic table are put in place in one swap (bank/bankwriter.h).
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/giftread.h"

namespace exchange {

// A text line cut into lines of at most width characters at blanks; the
// continuation lines start with indent blanks.  False when a word does not
// fit.
bool WrapLine(std::string_view line, std::size_t width, std::size_t indent, std::vector<std::string>& out);

// The choices of a question in an order drawn from the question's own text
// and choices: the same question is always put in the same order, and
// nothing else (no clock, no global generator) has a say.  order[i] is the
// index in choices of the choice put at place i.
std::vector<std::size_t> DrawnOrder(std::string_view text, const std::vector<std::string>& choices);

// A title longer than width shortened at the last blank that leaves at most
// width characters (cut at width when there is none).
std::string ShortenedTitle(std::string_view title, std::size_t width);

struct ImportOptions {
  // Choices in the file's order (--reihenfolge=behalten); otherwise each
  // question's choices are put in their drawn order unless the file asks
  // for its own (an export of this system, a Moodle question that is not
  // shuffled).
  bool keepOrder = false;
};

// One import into the bank of the current directory.
class BankImport {
 public:
  explicit BankImport(ImportOptions options);
  // The next question of the file; false when the import stops here (the
  // bank could not hold it: refused with its line).
  bool Add(GiftQuestion q);
  // A finding of the file's reader (UTF-8, its line named).
  void Note(std::string line);
  // A finding that refuses the whole import.
  void Refuse(std::string line);
  // Puts the new questions into the bank unless something was refused.
  // True when the bank was changed; report says what happened.
  bool Finish(std::vector<std::string>& report);

 private:
  struct Topic {
    std::string title;  // CP437
    // The bytes of each record, its question and then its explanation: one
    // piece per record, so that a growing topic never copies the others.
    std::vector<std::string> records;
  };
  bool PutInPlace(std::vector<std::string>& report);
  ImportOptions options_;
  int existing_ = 0;  // records of FRAGEN.DAX before the import
  int taken_ = 0;
  std::vector<Topic> topics_;
  std::map<std::string, std::size_t> topicOf_;  // category path -> topics_ index
  std::vector<std::string> topicLines_;         // "Zeile N: " of each topic's category
  std::vector<std::string> report_;
  int unreported_ = 0;  // findings beyond what the report lists
  int refused_ = 0, skipped_ = 0, drawn_ = 0, shortAnswers_ = 0;
  bool full_ = false;
};

// Imports the GIFT file open as fd (UTF-8), read a piece at a time, into
// the bank of the current directory.  An XML file is refused with one line
// that names the command that reads it.  True when the bank was changed;
// report says what happened.
bool ImportGift(int fd, std::vector<std::string>& report, ImportOptions options = {});

}  // namespace exchange
