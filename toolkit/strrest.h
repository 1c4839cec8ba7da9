// STRREST: splits a loaded text block into lines.
//
// The effective text of a block is the block without its trailing NUL
// bytes and without one Ctrl-Z (26) that stands right before them (or at
// the very end).  Its lines are split at every CR; the byte after a CR (the
// LF) is skipped; a last line without CR counts as a line, and a text that
// ends with CR LF has no empty line after it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// The block without trailing NULs and one Ctrl-Z before them.
std::string_view EffectiveText(std::string_view block);
// Number of lines of the effective text of a block (0 for an empty text).
int CountLines(std::string_view block);
// The lines of the effective text of a block.
std::vector<std::string> SplitBlockLines(std::string_view block);

// Copies the lines of the block into lines, the first line into lines[0].
// lines must already have at least as many elements as the block has lines;
// otherwise nothing is copied and the error code is 100.  Elements after
// the last line keep what they held.  Sets the error code to 0 on success.
void STRREST(std::vector<std::string>& lines, std::string_view block);

}  // namespace toolkit
