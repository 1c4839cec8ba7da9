// GIFT read back into questions (see exchange/gift.h): the export's own
// files and those of learning platforms, HTML texts included.
#pragma once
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
