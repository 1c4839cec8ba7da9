// VERTMENU: a list of entries in a double-line frame below the cursor,
// picked with the cursor keys, Page up / Page down, Home, End or the first
// letter of an entry.  Lists longer than the room below the frame scroll,
// with a scroll bar and a position mark in the right frame column.  Driven
// modally or one key per call (see menuaction.h), so that the caller can
// keep a clock running.
#pragma once
#include <string>
#include <vector>

#include "console/console.h"
#include "toolkit/menuaction.h"

namespace toolkit {

// items    the entries: items[0] is entry 1; the entries end at the last
//          non-empty text (empty texts before it count as entries).  An
//          entry "-" is a separator; once drawn it is replaced in items by
//          a line of width "─", which the cursor keys step over.
// choice   in/out: the highlighted entry 1..n (0 or above n becomes 1).
// width    entry width in characters; entries are padded or cut to it.
// rowLimit the last screen row the frame may use; 0 or above 24 means 24.
// key      out: the last key string read ("" when none was waiting).
// action   in/out: 0 modal (reads until Enter or Esc, then restores the
//          screen); 1 open (and 4, treated as 1), 2 redisplay, 3 continue:
//          handle at most one key and give 3, or 4 after Enter / Esc (the
//          menu stays on the screen); 5 close (restores the screen; key
//          keeps the key that ended the selection).
// config   boxAttr (frame), itemAttr (entries), highlightAttr (the bar).
//
// The frame's top line is the cursor row R, its left column the cursor
// column C; entries start on row R + 1 at column C + 2; the frame is
// width + 4 columns wide, with a shadow of two columns right and one row
// below.  One vertical menu can be open at a time.
void VERTMENU(std::vector<std::string>& items, int& choice, int width, int rowLimit, std::string& key, int& action,
              console::DisplayConfig& config);

// Forgets an open menu (what it saved); for a console made afresh, as tests do.
void ResetVertmenu();

}  // namespace toolkit
