// The exchange formats are UTF-8: CP437 texts of the bank are turned into
// UTF-8 with the suite's table, the glyphs of bytes 1..31 and 127 included,
// so a text reads as the trainer's screen shows it.
#pragma once
#include <string>
#include <string_view>

#include "services/cp437.h"

namespace exchange {

inline std::string Utf8(std::string_view cp437) { return services::Cp437ToUtf8(cp437, true); }

}  // namespace exchange
