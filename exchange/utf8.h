// The exchange formats are UTF-8: CP437 texts of the bank are turned into
// UTF-8 with the suite's table, the glyphs of bytes 1..31 and 127 included,
// so a text reads as the trainer's screen shows it.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "services/cp437.h"

namespace exchange {

inline std::string Utf8(std::string_view cp437) { return services::Cp437ToUtf8(cp437, true); }

// The UTF-8 of each CP437 byte, made once from the same table.
inline const std::array<std::string, 256>& Utf8Table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = Utf8(std::string(1, static_cast<char>(b)));
    return t;
  }();
  return table;
}

// cp437 appended to out as UTF-8: runs of the bytes plain marks go in at
// once, another printable ASCII byte through special(byte, out) (the
// format's escape), the rest through the table.
template <typename Special>
void AppendCp437(std::string& out, std::string_view cp437, const std::array<bool, 256>& plain, Special special) {
  const auto& table = Utf8Table();
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    while (p < end && plain[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p++);
    if (b >= 0x20 && b < 0x7F)
      special(static_cast<char>(b), out);
    else
      out += table[b];
  }
}

}  // namespace exchange
