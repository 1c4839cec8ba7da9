/*
 * Builds the files that the tool tests start from and reads back what a run leaves in the
 * directory or on the screen. The question, help and exchange builders all encode TaggedQuestion,
 * so the same tag list gives files that match record by record, and a test can work out the
 * expected bank from the tags of its input. Snapshot is taken before and after a run and compared
 * as a whole.
 */
#include "tooltest.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "bank/exchange.h"
#include "bank/records.h"

namespace tooltest {

void WriteKonfigStandIn(const testsupport::TempDir& dir) {
  // KonfigRan only asks whether KONFIG.RAN exists. The script writes it even without arguments,
  // with "0" as its text.
  dir.Write("konfig",
            "#!/bin/sh\n"
            "echo \"$#\" > KONFIG.RAN\n"
            "for f in /proc/$$/fd/*; do readlink \"$f\"; done > KONFIG.FDS\n"
            "exit 0\n");
  ::chmod(dir.File("konfig").c_str(), 0755);
}

void WriteToolInstallation(const testsupport::TempDir& dir) {
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("asci.scr", testsupport::ScreenImageBytes(static_cast<char>(0xB0), 0x19));
  dir.Write("fueger.scr", testsupport::ScreenImageBytes(static_cast<char>(0xB2), 0x1A));
  WriteKonfigStandIn(dir);
}

bool KonfigRan(const testsupport::TempDir& dir) { return dir.Exists("KONFIG.RAN"); }

testsupport::FixtureQuestion TaggedQuestion(const std::string& tag) {
  testsupport::FixtureQuestion q;
  q.lines = {"Frage " + tag, "", "1 = ja", "2 = nein"};
  q.highestChoice = 2;
  q.solution = tag;
  q.help = {"Hilfe " + tag};
  return q;
}

std::string QuestionFile(const std::vector<std::string>& tags) {
  std::string out;
  for (auto& t : tags) out += testsupport::QuestionRecordBytes(TaggedQuestion(t));
  return out;
}

std::string HelpFile(const std::vector<std::string>& tags) {
  std::string out;
  for (auto& t : tags) out += testsupport::HelpRecordBytes(TaggedQuestion(t));
  return out;
}

std::string ExchangeFile(const std::vector<std::string>& tags) {
  std::string out;
  int n = 0;
  for (auto& t : tags) {
    // The record goes through its bank bytes first, so the text holds what a bank file with this
    // tag would give on export.
    bank::BankRecord r{bank::QuestionFromBytes(testsupport::QuestionRecordBytes(TaggedQuestion(t))),
                       bank::HelpFromBytes(testsupport::HelpRecordBytes(TaggedQuestion(t)))};
    out += bank::ExchangeRecordText(r, ++n);
  }
  return out;
}

std::vector<std::string> FirstLines(const std::string& questionFile) {
  std::vector<std::string> out;
  // Only whole records count; a shorter rest at the end is ignored. A blank first line still gives
  // an empty entry, so the size of the result is the number of records.
  for (std::size_t at = 0; at + bank::kQuestionRecordSize <= questionFile.size(); at += bank::kQuestionRecordSize) {
    std::string line = questionFile.substr(at, bank::kTextLineWidth);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::vector<std::string> CrLfLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find("\r\n", start);
    // A last line without CR LF is kept, while a final CR LF adds no empty line: "a\r\n\r\nb"
    // gives "a", "" and "b".
    if (end == std::string::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string TextAt(const testsupport::ScreenShot& shot, int row, int col, const std::string& expected) {
  int chars = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so "Ä" with its two bytes is one screen
  // column.
  for (unsigned char c : expected) chars += (c & 0xC0) != 0x80;
  return shot.Text(row, col, chars);
}

std::vector<std::pair<std::string, std::string>> Snapshot(const testsupport::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& e : std::filesystem::directory_iterator(dir.Path())) {
    std::string name = e.path().filename().string();
    // The runner's own files and what the stand-in konfig records.
    if (name.rfind(".", 0) == 0 || name.rfind("KONFIG.", 0) == 0) continue;
    files.emplace_back(name, dir.Read(name));
  }
  // The directory iterator has no fixed order; without sorting, two equal directories could
  // compare as different.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace tooltest
