// What a question's text says beyond its words: the choice lines of a
// choice question, and the picture it names.  Every program that lays a
// question out anew (the exchange formats, the exam paper) reads the text
// by these rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bank/linefiles.h"

namespace bank {

// A choice line "   1)  0,12 A": blanks, one digit 1..9, ")", at least one
// blank, the text (trailing blanks dropped).  False for any other line.
bool ParseChoiceLine(std::string_view line, int& number, std::string& text);
// The line that stands for choice n.
std::string ChoiceLine(int n, std::string_view text);
inline constexpr int kChoiceIndent = 7;  // "   1)  "

// The picture of GRAFIK.DAX that the text names as its picture file: the
// word "Bild" followed by the picture's name ("Bild OHMKREIS"), or the name
// with its extension ("OHMKREIS.PCX"), as whole words without regard to
// case.  A name that merely occurs as a word ("ein Dreieck" beside the
// picture DREIECK) names nothing.  The first entry named, or empty.
std::string NamedPicture(const std::vector<std::string>& lines, const std::vector<PictureEntry>& pictures);

// True when line[at, at + word) is word as a whole word (letters, digits,
// "_" and the bytes above 127 count as word characters), without regard to
// case.
bool WordAt(std::string_view line, std::size_t at, std::string_view word);

}  // namespace bank
