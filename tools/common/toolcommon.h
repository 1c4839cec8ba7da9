// What the maintenance tools share: repeated block characters, the wait
// for any key, and building a new question bank beside the old one and
// putting it in place by renames of complete files.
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

// Writes a complete file under name (temporary name of the tool: created
// anew with mode 0600, written, synced; a file of that name that is
// already there is refused).  False and the error code set on failure; a
// failed file is removed.
bool WriteCompleteFile(std::string_view name, std::string_view content);

// Throws a file error when FRAGEN.DAX, HELP.DAX, THEMEN.DAX or the backups
// FRAGEN.ALT and HELP.ALT could not be written in place (read-only, a link,
// another account's file without write permission for us): the tools
// replace them by rename, which would pass over the protection.  Called
// before anything of the bank changes.
void RequireWritableBank();

// Puts the new bank in place.  The previous FRAGEN.DAX and HELP.DAX are
// kept as FRAGEN.ALT and HELP.ALT (an older generation is deleted), then
// the complete new files are renamed over FRAGEN.DAX and HELP.DAX.  The
// backup is a second name of the old file, so each bank name holds a
// complete file at every moment: an interrupted swap leaves the old bank,
// or (between the two renames) the new questions with the old
// explanations, never a missing or partial file.  A bank file that is
// missing is simply not kept.
void SwapInBank(std::string_view newQuestionFile, std::string_view newHelpFile);

}  // namespace tools
