// Moodle XML into the question bank: the file is read with libxml2's
// streaming reader one <question> at a time and each question goes to the
// bank import as the GIFT reader's questions do (exchange/giftimport.h).
// Read: multichoice with one right answer, truefalse, shortanswer (the
// first right answer), numerical without tolerance, and category, which
// sets the topic of the questions after it.  Texts in HTML become plain
// text.  Descriptions and the other kinds are reported and skipped, as are
// the files (pictures) a question embeds.  The reader never loads anything
// from the network or outside the file.
#pragma once
#include <string>
#include <vector>

#include "exchange/giftimport.h"

namespace exchange {

// Imports the Moodle XML file open as fd into the bank of the current
// directory, all or nothing.  A file that is no XML, or not well-formed,
// is refused with the line where it goes wrong.  True when the bank was
// changed; report says what happened.
bool ImportMoodle(int fd, std::vector<std::string>& report, ImportOptions options = {});

}  // namespace exchange
