// Moodle XML, the XML question format of learning platforms (UTF-8, one
// <quiz>): a category question per topic, then its questions as
// multichoice, numerical or shortanswer.  Question texts and explanations
// are HTML (<pre> keeps the lines and columns of the 80-column screen);
// a picture the question names is embedded as PNG.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "exchange/bankexport.h"

namespace exchange {

// The first two lines of every Moodle XML file the export writes; a file
// that begins with them was written by the export and may be replaced.
inline constexpr std::string_view kMoodleMark =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- SAPIENTRON: Fragenbank im Moodle-XML-Format -->\n";

// & < > " ' as XML entities.
std::string XmlEscape(std::string_view utf8);

// The whole document.  tolerance is the numerical questions' tolerance
// ("0" for exact answers); pictures holds the PNG of each picture name
// that is embedded (a question whose picture is not there gets none).
std::string MoodleDocument(const ExportBank& bank, std::string_view tolerance,
                           const std::map<std::string, std::string>& pictures);

}  // namespace exchange
