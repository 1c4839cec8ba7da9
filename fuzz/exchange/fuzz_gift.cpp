// The GIFT reader over any bytes: it must end, and every question it
// reads as a choice names one of its own answers as the right one.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "exchange/giftread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const exchange::GiftQuestion& q : exchange::ParseGift(text)) {
    if (q.kind == exchange::GiftQuestion::kChoice &&
        (q.rightChoice < 1 || q.rightChoice > static_cast<int>(q.choices.size())))
      std::abort();
    if (q.kind == exchange::GiftQuestion::kNumerical && q.answer.empty()) std::abort();
  }
  return 0;
}
