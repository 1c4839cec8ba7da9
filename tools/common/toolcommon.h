// What the maintenance tools share: repeated block characters and the wait
// for any key.  Writing a new question bank is bank/bankwriter.h.
#pragma once
#include <string>
#include <string_view>

namespace tools {

// text repeated count times ("█" x 80 for a bar).
std::string Repeat(std::string_view text, int count);
// Reads keys until one arrives; a key typed ahead counts.
void WaitForAnyKey();
// Shows the screen image file on the whole screen; a missing or foreign
// file leaves a cleared screen (the image is only the background).
void ShowBackground(std::string_view imageFile);

}  // namespace tools
