// The text viewer: the operating manual BEDIENG.DAX (HILFE), the directory
// text VERZEICH.DAX (TEXTE / VERZEICHNIS) and the information texts *.TXT
// chosen from a list (TEXTE / LESEN, and F4 during a session).
#pragma once
#include <string>
#include <string_view>

#include "console/console.h"

namespace trainer {

// At most this many lines of a file are shown.
inline constexpr int kViewerMaxLines = 301;

// Lists the files matching pattern (case-insensitive, directory order) in
// a vertical menu below the cursor and gives the chosen name padded with
// blanks to 12 characters, or an empty result after Esc or when no file
// matches.  The caller puts the cursor where the list goes.
void ChooseTextFile(std::string_view pattern, std::string& result, console::DisplayConfig& config);

// Shows a text file (trailing blanks of the name are ignored) on the whole
// screen, scrolled with the cursor keys, until Esc; the screen is then
// cleared and the caller redraws its own.  A missing file shows a message
// until a key is pressed.
void ShowTextFile(std::string_view viewFile);

}  // namespace trainer
