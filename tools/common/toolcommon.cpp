/*
 * Builds repeated text and wraps the console's key polling and image loading for the tools'
 * screens.
 */
#include "tools/common/toolcommon.h"

#include "console/console.h"

namespace tools {

std::string Repeat(std::string_view text, int count) {
  std::string out;
  // A negative count would turn into a huge size_t, so 0 is reserved; the loop then adds nothing.
  out.reserve(text.size() * static_cast<std::size_t>(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

void WaitForAnyKey() {
  while (console::PollKey().empty()) {
  }
}

void ShowBackground(std::string_view imageFile) {
  console::ScreenImage image;
  if (console::LoadScreenImage(imageFile, image) != console::ImageLoad::kOk) {
    console::ClearScreen();
    return;
  }
  console::RestoreFromImage(1, 1, console::kRows, console::kColumns, console::kColumns, image.data(), 0);
}

}  // namespace tools
