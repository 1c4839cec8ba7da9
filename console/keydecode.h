// Turns the bytes a terminal sends into the PC key strings of the console.
// A pure function of the bytes, so every sequence is testable from a table.
#pragma once
#include <string_view>
#include <vector>

#include "console/runtime.h"

namespace console {

struct DecodedInput {
  std::vector<KeyEvent> keys;
  std::size_t consumed = 0;  // bytes used; the rest waits for more input
};

// complete: no more bytes follow at once, so a lone ESC is the Esc key and
// an unfinished sequence is taken as far as it goes.
DecodedInput DecodeTerminalInput(std::string_view bytes, bool complete);

}  // namespace console
