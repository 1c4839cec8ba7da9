// GIFT, the plain-text question format of learning platforms (UTF-8): the
// bank written as GIFT, and GIFT read back into questions.
//
// Written: a mark line, then per topic a "$CATEGORY:" line and its
// questions, each preceded by a comment with what GIFT has no field for
//   // Frage 2: Punkte 2, Fragezeilen 2, Eingabelänge 6, Auswahl 1
// and, when the question names a picture, "// Bild: NAME.PCX".  Question
// texts are "[plain]" with "\n" between lines; the explanation is the
// general feedback ("####").  The characters ~ = # { } : and the backslash
// are escaped with a backslash everywhere.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bankexport.h"

namespace exchange {

// The first line of every GIFT file the export writes; a file that begins
// with it was written by the export and may be replaced.
inline constexpr std::string_view kGiftMark = "// SAPIENTRON: Fragenbank im GIFT-Format (UTF-8)";

// A text (UTF-8) with the GIFT special characters escaped and each line
// end written as "\n".
std::string GiftEscape(std::string_view utf8);

// The whole GIFT file of the bank; tolerance is the numerical questions'
// tolerance as a number text with "." ("0" for exact answers).
std::string GiftDocument(const ExportBank& bank, std::string_view tolerance);

// ------------------------------------------------------------------ reading
// The parameters of the comment the export writes before each question.
struct GiftParameters {
  int points = 1;
  std::string questionLines, answerLength, highestChoice;  // "" when "-"
};

struct GiftQuestion {
  enum Kind { kChoice, kTrueFalse, kShortAnswer, kNumerical, kOther };
  int line = 0;          // the first line of the question in the file
  std::string category;  // the last "$CATEGORY:" before it (UTF-8), or empty
  std::string name;
  Kind kind = kOther;
  std::string otherKind;  // for kOther: what the question is (for the report)
  std::string text;       // UTF-8, "\n" between lines
  std::vector<std::string> choices;
  int rightChoice = 0;  // 1-based
  bool truth = false;   // kTrueFalse
  std::string answer;   // short answer text; numerical: the number with "."
  std::string generalFeedback;
  bool answerFeedbackDropped = false;  // feedback of single answers, which the bank cannot hold
  std::optional<GiftParameters> parameters;
};

// Every question of a GIFT file in order; "$CATEGORY:" lines set the
// category of the questions after them.
std::vector<GiftQuestion> ParseGift(std::string_view utf8);

}  // namespace exchange
