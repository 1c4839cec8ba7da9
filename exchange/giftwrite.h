// The bank written as GIFT (see exchange/gift.h), a piece at a time: the
// head of the file, then each category and question appended as the bank
// is read.
#pragma once
#include <string>
#include <string_view>

#include "exchange/bankexport.h"
#include "exchange/gift.h"

namespace exchange {

// A text (UTF-8) with the GIFT special characters escaped and each line
// end written as "\n".
std::string GiftEscape(std::string_view utf8);

// The first lines of the file: the mark and what the comments say.
void AppendGiftHead(std::string& out);
// "$CATEGORY:" for a topic (CP437 title).
void AppendGiftCategory(std::string& out, std::string_view cp437Title);
// One question; tolerance is the numerical questions' tolerance as a
// number text with "." ("0" for exact answers).
void AppendGiftQuestion(std::string& out, const ExportQuestion& q, std::string_view tolerance);

}  // namespace exchange
