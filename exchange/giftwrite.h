// The bank written as GIFT (see exchange/gift.h).
#pragma once
#include <string>
#include <string_view>

#include "exchange/bankexport.h"
#include "exchange/gift.h"

namespace exchange {

// A text (UTF-8) with the GIFT special characters escaped and each line
// end written as "\n".
std::string GiftEscape(std::string_view utf8);

// The whole GIFT file of the bank; tolerance is the numerical questions'
// tolerance as a number text with "." ("0" for exact answers).
std::string GiftDocument(const ExportBank& bank, std::string_view tolerance);

}  // namespace exchange
