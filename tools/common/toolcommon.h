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

// Throws a file error when FRAGEN.DAX, HELP.DAX, THEMEN.DAX or the backups
// FRAGEN.ALT and HELP.ALT could not be written in place (read-only, a link,
// another account's file without write permission for us): the tools
// replace them by rename, which would pass over the protection.  Called
// before anything of the bank changes.
void RequireWritableBank();

// Writes contents[i] completely under files[i].newFile (the tool's
// temporary name: created anew with mode 0600, a file of that name that is
// already there is refused), syncs them all, then swaps the new bank in
// (bank::SwapBank).  A new file that cannot be written leaves the bank
// unchanged (and no new file behind).
bank::SwapResult WriteAndSwapBank(const std::vector<bank::SwapFile>& files, const std::vector<std::string_view>& contents);

}  // namespace tools
