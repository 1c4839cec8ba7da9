// What the maintenance tools share: repeated block characters, the wait
// for any key, and writing the complete files of a new question bank beside
// the old one (bank/bankswap.h puts them in place).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bank/bankswap.h"

namespace tools {

// text repeated count times ("█" x 80 for a bar).
std::string Repeat(std::string_view text, int count);
// Reads keys until one arrives; a key typed ahead counts.
void WaitForAnyKey();
// Shows the screen image file on the whole screen; a missing or foreign
// file leaves a cleared screen (the image is only the background).
void ShowBackground(std::string_view imageFile);

// Writes a complete file under name (temporary name of the tool: created
// or truncated, written, synced).  False and the error code set on failure;
// a failed file is removed.
bool WriteCompleteFile(std::string_view name, std::string_view content);

// Writes contents[i] completely under files[i].newFile, then swaps the new
// bank in (bank::SwapBank).  False with the error code set when it failed;
// the new files are then gone and the bank is as it was, unless a rename
// failed, which the next start of a program finishes.
bool WriteAndSwapBank(const std::vector<bank::SwapFile>& files, const std::vector<std::string_view>& contents);

}  // namespace tools
