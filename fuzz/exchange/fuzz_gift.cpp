// The GIFT reader over any bytes: it must end, every question it reads as
// a choice names one of its own answers as the right one, and the file
// read in small pieces (as an import reads it) gives the same questions as
// the file read whole.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "exchange/giftread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<exchange::GiftQuestion> whole = exchange::ParseGift(text);
  for (const exchange::GiftQuestion& q : whole) {
    if (q.kind == exchange::GiftQuestion::kChoice &&
        (q.rightChoice < 1 || q.rightChoice > static_cast<int>(q.choices.size())))
      std::abort();
    if (q.kind == exchange::GiftQuestion::kNumerical && q.answer.empty()) std::abort();
  }
  std::vector<exchange::GiftQuestion> pieces;
  exchange::GiftReader reader([&pieces](exchange::GiftQuestion&& q) {
    pieces.push_back(std::move(q));
    return true;
  });
  const std::size_t step = size % 7 + 1;
  for (std::size_t at = 0; at < size; at += step) reader.Feed(text.substr(at, step));
  reader.Finish();
  if (pieces.size() != whole.size()) std::abort();
  for (std::size_t i = 0; i < whole.size(); ++i)
    if (pieces[i].kind != whole[i].kind || pieces[i].line != whole[i].line || pieces[i].text != whole[i].text ||
        pieces[i].choices != whole[i].choices || pieces[i].answer != whole[i].answer)
      std::abort();
  return 0;
}
