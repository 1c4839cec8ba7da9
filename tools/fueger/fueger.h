// fueger: joins extract files (stem.EXT with question records, stem.HLP
// with their explanations) into a new question bank, one topic area per
// extract, keeps the previous bank as FRAGEN.ALT / HELP.ALT and rewrites
// THEMEN.DAX, all three put in place together (bank/bankswap.h).  One screen: F1 link, F2 hint, Esc hands over to konfig.
// A link is refused with a message, and the bank left as it is, when more
// than 16 extracts are present, an extract's name has more than 8
// characters before ".EXT" (no stem could name it), no extract holds a
// record, or there are more records than the topic table can number.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bankswap.h"
#include "bank/linefiles.h"

namespace fueger {

// The program body (main runs it through console::RunProgram).
int RunFueger();

// The new bank while it is built; removed at the start of every link, so a
// leftover of an interrupted run never ends up in the new bank.
inline constexpr const char* kNewQuestionFile = bank::kLinkQuestionFile;
inline constexpr const char* kNewHelpFile = bank::kLinkHelpFile;
inline constexpr const char* kNewTopicFile = bank::kLinkTopicFile;
inline constexpr int kMaxExtracts = bank::kMaxTopics;

// One topic entry of a link run.
struct LinkEntry {
  std::string topicTitle;
  std::string stem;  // the extract's file name without ".EXT"
  int firstQuestion = 0, lastQuestion = 0;
};

// Which extracts a link takes, in order: named after the topic titles
// (first 8 characters, trailing blanks removed) when there are as many
// extracts as titles, else every *.EXT in directory order, each entry then
// titled after its file (entries beyond keep the titles read).
std::vector<LinkEntry> PlanLink(const std::vector<std::string>& titles, const std::vector<std::string>& extractFiles,
                                int& extractCount);

// The THEMEN.DAX of a link: one line per entry with a title (ranges 0 ... 0
// included).
std::string LinkTopicTable(const std::vector<LinkEntry>& entries);

}  // namespace fueger
