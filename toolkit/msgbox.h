// MSGBOX: a framed, word-wrapped text centred on the screen from the cursor
// row down, with a shadow; a second call with an empty text takes it away
// again.  The box does not wait for a key: the caller does.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace toolkit {

// text non-empty: opens a box whose text area is width characters wide
// (frame in boxAttr, text in itemAttr), its top line on the cursor row.
// text empty: closes the box shown last (nothing when none is shown).
// Only one box is remembered: opening another forgets the first.
void MSGBOX(std::string_view text, int width, const console::DisplayConfig& config);

// The lines MSGBOX shows: broken at the last blank that fits in width,
// leading blanks of a line dropped, at most 23 lines.
std::vector<std::string> WrapMessage(std::string_view text, int width);

// Whether a box is shown (tests, callers that close defensively).
bool MessageBoxShown();
// Forgets the remembered box; for a console made afresh, as tests do.
void ResetMsgbox();

}  // namespace toolkit
