/*
 * Trims a text block to its effective text and walks it line by line. Counting, splitting and
 * copying share that one walk, so a count from CountLines always fits what STRREST writes for the
 * same block.
 */
#include "toolkit/strrest.h"

#include "services/errors.h"

namespace toolkit {

std::string_view EffectiveText(std::string_view block) {
  std::size_t end = block.size();
  while (end > 0 && block[end - 1] == '\0') --end;
  // Just one Ctrl-Z goes: "A", Ctrl-Z, Ctrl-Z, NUL keeps "A" and the first Ctrl-Z.
  if (end > 0 && block[end - 1] == '\x1a') --end;
  return block.substr(0, end);
}

namespace {
// Calls take(start, length) for every line of the effective text.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
  std::size_t pos = 0;
  // "A\r\nB" yields (0, 1), then pos becomes 3 and yields (3, 1). "A\r\n" also moves pos to 3,
  // which is the size, so no empty line follows.
  while (pos < text.size()) {
    std::size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos) {
      take(pos, text.size() - pos);
      return;
    }
    take(pos, cr - pos);
    pos = cr + 1;
    // The byte after a CR is the LF of the line end, whatever it holds.
    if (pos < text.size()) ++pos;
  }
}
}  // namespace

int CountLines(std::string_view block) {
  int n = 0;
  ForEachLine(EffectiveText(block), [&](std::size_t, std::size_t) { ++n; });
  return n;
}

std::vector<std::string> SplitBlockLines(std::string_view block) {
  std::string_view text = EffectiveText(block);
  std::vector<std::string> lines;
  ForEachLine(text, [&](std::size_t start, std::size_t len) { lines.emplace_back(text.substr(start, len)); });
  return lines;
}

void STRREST(std::vector<std::string>& lines, std::string_view block) {
  std::string_view text = EffectiveText(block);
  std::size_t n = static_cast<std::size_t>(CountLines(block));
  // Checked before the first write, so a short vector stays untouched.
  if (lines.size() < n) {
    services::SetErrorCode(services::kInsufficientElements);
    return;
  }
  services::SetErrorCode(0);
  std::size_t k = 0;
  ForEachLine(text, [&](std::size_t start, std::size_t len) { lines[k++].assign(text.substr(start, len)); });
}

}  // namespace toolkit
