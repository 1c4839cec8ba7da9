// GIFT read back into questions (see exchange/gift.h): the export's own
// files and those of learning platforms, HTML texts included.  The reader
// takes the file as it comes, a piece at a time, and hands over each
// question as soon as its block ends, so a file of any size is read in the
// memory of one question.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/gift.h"

namespace exchange {

// The parameters of the comment the export writes before each question.
struct GiftParameters {
  int points = 1;
  std::string questionLines, answerLength, highestChoice;  // "" when "-"
};

// A question as the platform formats (GIFT and Moodle XML) carry it.
struct GiftQuestion {
  enum Kind {
    kChoice,
    kTrueFalse,
    kShortAnswer,
    kNumerical,
    kOther,       // a kind the bank does not know: skipped
    kUnreadable,  // a question that cannot be read (otherKind says why): refused
  };
  int line = 0;          // the first line of the question in the file
  std::string category;  // the last category before it (UTF-8), or empty
  int categoryLine = 0;  // the line of that category
  std::string name;
  Kind kind = kOther;
  std::string otherKind;  // for kOther and kUnreadable: what it is (for the report)
  std::string text;       // UTF-8, "\n" between lines
  std::vector<std::string> choices;
  int rightChoice = 0;  // 1-based
  bool fixedOrder = false;  // the file asks for the choices in its order
  bool truth = false;   // kTrueFalse
  std::string answer;   // short answer text; numerical: the number with "."
  std::vector<std::string> otherAnswers;  // further right short answers
  std::string generalFeedback;
  bool answerFeedbackDropped = false;  // feedback of single answers, which the bank cannot hold
  bool htmlTurned = false;             // HTML was turned into text
  std::optional<GiftParameters> parameters;
};

// The longest question block (its lines from one blank line to the next)
// the reader takes; a longer one is unreadable.
inline constexpr std::size_t kMaxGiftBlock = 256 * 1024;

// A GIFT file read piece by piece.
class GiftReader {
 public:
  // take gets each question in file order; when it returns false the
  // reader stops and takes nothing more.
  using Take = std::function<bool(GiftQuestion&&)>;
  explicit GiftReader(Take take);
  // The next bytes of the file; false once the reader has stopped.
  bool Feed(std::string_view bytes);
  // The end of the file: the last block is handed over.
  void Finish();

 private:
  void EndLine();  // partial_ is a whole line
  void Line(std::string_view line);
  void FinishBlock();
  Take take_;
  bool stopped_ = false;
  std::string partial_;  // a line not yet ended
  bool partialTooLong_ = false;
  std::string block_;    // the lines of the block, "\n" between them
  bool blockTooLong_ = false;
  int lineNumber_ = 0, firstLine_ = 0;
  std::string category_;
  int categoryLine_ = 0;
  std::optional<GiftParameters> parameters_;
};

// A short answer's text as the bank holds it: the platforms' "\*" (a star
// that is no wildcard) is a star.
std::string ShortAnswerText(std::string_view text);

// Every question of a whole GIFT file in order.
std::vector<GiftQuestion> ParseGift(std::string_view utf8);

// True when the bytes start like an XML file ("<?xml", "<quiz"), blanks
// and a byte order mark before it aside.
bool LooksLikeXml(std::string_view start);

}  // namespace exchange
