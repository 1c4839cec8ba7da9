// Moodle XML, the XML question format of learning platforms (UTF-8, one
// <quiz>): a category question per topic, then its questions as
// multichoice, truefalse, numerical or shortanswer, written a piece at a
// time.  Question texts and explanations are HTML (<pre> keeps the lines
// and columns of the 80-column screen); a picture the question names is
// embedded as PNG, and the trainer's instruction for the picture key is
// then left out of the text.
#pragma once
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

struct MoodleOptions {
  std::string tolerance = "0";  // of numerical questions, "0" for exact answers
  bool caseMatters = true;      // <usecase> of short answers
};

void AppendMoodleHead(std::string& out);
void AppendMoodleCategory(std::string& out, std::string_view cp437Title);
// One question; png is the PNG of its picture, empty when it has none or
// the picture cannot be shown.
void AppendMoodleQuestion(std::string& out, const ExportQuestion& q, const MoodleOptions& options,
                          std::string_view png);
void AppendMoodleEnd(std::string& out);

}  // namespace exchange
