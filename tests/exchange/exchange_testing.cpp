/*
 * Runs the exchange program inside the test process and turns bank files into records and back, so
 * that tests can set up a bank, export or import it, and compare the outcome. Question and
 * explanation files are joined by position: record n of one belongs to record n of the other, both
 * when reading and when writing. Two views serve for comparing: a readable dump that keeps the
 * line layout, and a split into text and choices that ignores how choice lines are wrapped. The
 * caller chooses the program directory by setting the current directory before a run.
 */
#include "exchange_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "exchange/austausch.h"
#include "services/cp437.h"
#include "services/settings.h"

namespace exchangetest {

namespace fs = std::filesystem;

Run Austausch(const std::vector<std::string>& args) {
  // Tests change the current directory between runs within one process, so settings loaded for the
  // directory before must not carry over.
  services::ReloadSettings();
  std::ostringstream out;
  Run r;
  r.status = exchange::RunAustausch(args, out);
  r.report = out.str();
  return r;
}

std::string DemoFile(const std::string& name) {
  const std::string path = std::string(SAPIENTRON_DEMO_DIR) + "/" + name;
  // A failed expectation does not stop the function; the read below still takes place, and the
  // test goes on with whatever it returns.
  EXPECT_TRUE(fs::exists(path)) << path << ": the demo installation is built with the suite";
  return testsupport::ReadPath(path);
}

void CopyDemoBank(const testsupport::TempDir& dir) {
  for (const char* name : {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX", "GRAFIK.DAX"}) dir.Write(name, DemoFile(name));
  // The picture list decides which PCX files are copied: one for each entry, under the entry's
  // name.
  for (const auto& p : bank::ParsePictures(DemoFile("GRAFIK.DAX")))
    dir.Write(p.pictureName + ".PCX", DemoFile(p.pictureName + ".PCX"));
}

std::vector<bank::BankRecord> Records(const testsupport::TempDir& dir) {
  const std::string q = dir.Exists("FRAGEN.DAX") ? dir.Read("FRAGEN.DAX") : "";
  const std::string h = dir.Exists("HELP.DAX") ? dir.Read("HELP.DAX") : "";
  std::vector<bank::BankRecord> out;
  // Counts whole question records; a shorter piece at the end of the file is ignored. A missing
  // FRAGEN.DAX was read as empty text and gives no records.
  for (std::size_t n = 0; (n + 1) * bank::kQuestionRecordSize <= q.size(); ++n) {
    bank::BankRecord r;
    r.question =
        bank::QuestionFromBytes(std::string_view(q).substr(n * bank::kQuestionRecordSize, bank::kQuestionRecordSize));
    const std::size_t at = n * bank::kHelpRecordSize;
    // HELP.DAX may be shorter than the question file. A record that starts at or behind its end
    // gets the blank explanation, so the result still has one entry per question.
    r.help =
        at < h.size() ? bank::HelpFromBytes(std::string_view(h).substr(at, bank::kHelpRecordSize)) : bank::BlankHelp();
    out.push_back(r);
  }
  return out;
}

void WriteBank(const testsupport::TempDir& dir, const std::vector<bank::BankRecord>& records,
               const std::string& topics) {
  std::string q, h;
  // Both files grow by one record in each step, which keeps question and explanation at the same
  // index, as Records expects them.
  for (const auto& r : records) {
    q += bank::QuestionBytes(r.question);
    h += bank::HelpBytes(r.help);
  }
  dir.Write("FRAGEN.DAX", q);
  dir.Write("HELP.DAX", h);
  dir.Write("THEMEN.DAX", topics);
}

bank::BankRecord Record(const std::vector<std::string>& lines, const std::string& questionLines,
                        const std::string& answerLength, const std::string& highestChoice, const std::string& solution,
                        const std::string& points, const std::vector<std::string>& help) {
  // Starts from a blank record, so lines the caller does not give stay blank. Neither lines nor
  // help may have more entries than the record has places, since the loops index without a check.
  bank::BankRecord r = bank::BlankBankRecord();
  for (std::size_t k = 0; k < lines.size(); ++k)
    r.question.textLines[k] = bank::FitField(lines[k], bank::kTextLineWidth);
  r.question.questionLines = bank::FitField(questionLines, 2);
  r.question.answerLength = bank::FitField(answerLength, 2);
  r.question.highestChoice = bank::FitField(highestChoice, 2);
  r.question.solution = bank::FitField(solution, bank::kSolutionWidth);
  r.question.points = bank::FitField(points, 2);
  for (std::size_t k = 0; k < help.size(); ++k) r.help.helpLines[k] = bank::FitField(help[k], bank::kHelpLineWidth);
  return r;
}

std::string Describe(const bank::BankRecord& r) {
  std::string out;
  // Appends one line per field and leaves out a field of blanks. Leading blanks stay, so a shifted
  // indentation shows up as a difference.
  auto field = [&](const std::string& name, std::string value) {
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (!value.empty()) out += name + ": " + services::Cp437ToUtf8(value, true) + "\n";
  };
  for (std::size_t k = 0; k < r.question.textLines.size(); ++k)
    field("Zeile " + std::to_string(k + 1), r.question.textLines[k]);
  field("Fragezeilen", r.question.questionLines);
  field("Eingabelänge", r.question.answerLength);
  field("Auswahl", r.question.highestChoice);
  field("Lösung", r.question.solution);
  field("Punkte", r.question.points);
  for (std::size_t k = 0; k < r.help.helpLines.size(); ++k)
    field("Hilfe " + std::to_string(k + 1), r.help.helpLines[k]);
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A line end closes a line and does not open another: "a\r\nb\n" gives "a" and "b", and so
    // does the same text without its last LF. An empty line in the middle is kept.
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = nl == std::string::npos ? text.size() : nl + 1;
  }
  return lines;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const testsupport::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    files.emplace_back(e.path().filename().string(), dir.Read(e.path().filename().string()));
  // The order of a directory listing is not specified; sorting makes two snapshots comparable with
  // == and lets tests list the expected names alphabetically.
  std::sort(files.begin(), files.end());
  return files;
}

std::string Rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Fields FieldsOf(const bank::BankRecord& r) {
  // Group 1 is the choice text without the blanks in front of it: "   1)  rot" gives "rot". At
  // least one blank must follow the bracket, so a trimmed "   1)" with no text counts as question
  // text.
  static const std::regex kChoice(R"(^ *[1-9]\) +(.*)$)");
  Fields f;
  bool inChoice = false;
  // Remembers whether the line before belonged to a choice. In "   1)  rot" the text starts after
  // seven characters, so a following line indented by at least seven blanks continues it: "
  // und blau" makes the choice "rot und blau". With no choice open, the same line is question
  // text.
  for (const std::string& raw : r.question.textLines) {
    std::string line = Rtrim(raw);
    std::smatch m;
    if (std::regex_match(line, m, kChoice)) {
      f.choices.push_back(m[1]);
      inChoice = true;
    } else if (inChoice && line.rfind("       ", 0) == 0 && line.find_first_not_of(' ') != std::string::npos) {
      f.choices.back().append(1, ' ').append(line, line.find_first_not_of(' '));
    } else {
      // A blank line or one with less indentation closes the choice; indented lines after it are
      // text again, until the next choice line.
      inChoice = false;
      f.text.push_back(line);
    }
  }
  while (!f.text.empty() && f.text.back().empty()) f.text.pop_back();
  for (const std::string& raw : r.help.helpLines) f.help.push_back(Rtrim(raw));
  while (!f.help.empty() && f.help.back().empty()) f.help.pop_back();
  f.solution = Rtrim(r.question.solution);
  f.questionLines = Rtrim(r.question.questionLines);
  f.answerLength = Rtrim(r.question.answerLength);
  f.highestChoice = Rtrim(r.question.highestChoice);
  // Points are kept as a number, so two spellings that QuestionPoints reads alike compare as
  // equal.
  f.points = bank::QuestionPoints(r.question.points);
  return f;
}

}  // namespace exchangetest
