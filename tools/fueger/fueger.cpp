#include "tools/fueger/fueger.h"

#include <algorithm>
#include <optional>

#include "bank/bankwriter.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/handover.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/strings.h"
#include "tools/common/toolcommon.h"

namespace fueger {

namespace {

using console::PrintAt;

constexpr const char* kScreenImage = "fueger.scr";
// The highest question number the topic table can hold (4 columns).
constexpr int kMaxLinkedRecords = 9999;

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

void RemoveIfPresent(std::string_view name) {
  if (services::FileExists(name)) services::RemoveFile(name);
}

// Bytes of an extract file.  A missing explanation file is created empty
// first (createMissing), as the linker opens every one it names.
std::string ExtractBytes(const std::string& name, bool createMissing) {
  if (createMissing && !services::FileExists(name) && !services::AppendToFile(name, ""))
    throw services::FileError{services::LastErrorCode()};
  std::optional<std::string> bytes = services::ReadWholeFile(name);
  if (!bytes) throw services::FileError{services::LastErrorCode()};
  return *bytes;
}

// A message of the linker on row 23, centred (cut to the row), then a key.
void Refuse(const std::string& text) {
  const std::string shown = text.substr(0, console::kColumns);
  PrintAt(shown, 23, 1 + (console::kColumns - static_cast<int>(shown.size())) / 2, 79);
  tools::WaitForAnyKey();
}

// The first listed extract whose name has more than 8 characters before
// ".EXT", or nothing.  Such a file cannot be named by an 8-character stem:
// the link would read (and create empty) a different, shorter name instead.
std::optional<std::string> OverlongExtractName(const std::vector<std::string>& listed) {
  for (const std::string& padded : listed) {
    std::string name = WithoutTrailingBlanks(padded);
    if (name.size() > 8 + 4) return name;
  }
  return std::nullopt;
}

// The new bank with its topic table.
std::vector<bank::SwapFile> NewBankFiles() {
  return bank::BankSwapFiles(kNewQuestionFile, kNewHelpFile, kNewTopicFile);
}

// A title that is no bare file name names no extract (it could point
// outside the program directory), nor one holding a wildcard (the
// directory search would take it for a pattern): its entry stays empty.
bool NamesAnExtract(const std::string& stem) {
  return bank::IsBareFileName(stem) && stem.find_first_of("*?") == std::string::npos;
}

// The file name of the first extract an entry names that is not there.
std::optional<std::string> MissingExtract(const std::vector<LinkEntry>& entries, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string& stem = entries[static_cast<std::size_t>(i)].stem;
    if (NamesAnExtract(stem) && !services::FileExists(stem + ".EXT")) return stem + ".EXT";
  }
  return std::nullopt;
}

void ShowRecordProgress(int row, int record) {
  PrintAt(record == 1 ? " DATENSATZ  "_cp : " DATENSÄTZE "_cp, row, 54, 112);
  std::string number = services::NumberText(record);
  PrintAt(number, row, 54 - static_cast<int>(number.size()), 112);
}

// F1: one link run.
void RunLink() {
  RemoveIfPresent("cophelp.hlp");
  RemoveIfPresent("copfragn.ext");
  bank::RemoveNewBankFiles(NewBankFiles());
  if (!services::FileExists(bank::kTopicFile) || services::FileSizeByName(bank::kTopicFile) <= 0) {
    console::SaveScreen(1);
    PrintAt(" Es wurde keine Themenauswahl installiert... ", 23, 18, 79);
    tools::WaitForAnyKey();
    console::StartKonfig();
  }
  PrintAt(" BITTE WARTEN... ", 23, 33, 207);
  console::ShowCursor(false);
  std::vector<std::string> titles;
  for (const bank::TopicEntry& t : bank::ReadTopics()) titles.push_back(t.topicTitle);
  const int extracts = services::FileCount("*.EXT");
  if (extracts == 0) {
    PrintAt(" KEINE EXTRAHIERTEN DATEIEN VORHANDEN... ", 23, 20, 79);
    tools::WaitForAnyKey();
    console::ClearScreen();
    console::StartKonfig();
  }
  if (extracts > kMaxExtracts) {
    // The topic table has room for 16 areas; no extract is left out
    // silently, so the link is not made at all.
    Refuse(" MEHR ALS 16 EXTRAHIERTE DATEIEN (*.EXT) - BITTE ÜBERZÄHLIGE ENTFERNEN ! "_cp);
    return;
  }
  const std::vector<std::string> listed = services::ListFiles("*.EXT");
  if (auto name = OverlongExtractName(listed)) {
    Refuse(" NAME ZU LANG (HÖCHSTENS 8 ZEICHEN): '"_cp + name->substr(0, 24) + "' - BITTE UMBENENNEN ! ");
    return;
  }
  int count = 0;
  std::vector<LinkEntry> entries = PlanLink(titles, listed, count);
  if (auto missing = MissingExtract(entries, count)) {
    // Linking it empty would leave one more extract behind for the next
    // link, which then goes by directory order and renames the topics.
    Refuse(" DER EXTRAKT '" + *missing + "' FEHLT - NICHTS GEÄNDERT ! "_cp);
    return;
  }

  std::string questions, help;
  int counter = 0;
  for (int i = 1; i <= count; ++i) {
    LinkEntry& entry = entries[static_cast<std::size_t>(i - 1)];
    std::string ext, hlp;
    if (NamesAnExtract(entry.stem)) {
      ext = ExtractBytes(entry.stem + ".EXT", false);
      hlp = ExtractBytes(entry.stem + ".HLP", true);
    }
    const int n = bank::RecordCount(static_cast<std::int64_t>(ext.size()), bank::kQuestionRecordSize);
    PrintAt(" " + entry.stem + ".EXT  wird gelinkt... ", i + 4, 16, 112);
    entry.firstQuestion = entry.lastQuestion = 0;
    for (int r = 1; r <= n; ++r) {
      ++counter;
      if (entry.firstQuestion < 1) entry.firstQuestion = counter;
      // Question and explanation are copied unchanged; an explanation
      // beyond the end of stem.HLP is blank.
      questions.append(ext, static_cast<std::size_t>(r - 1) * bank::kQuestionRecordSize, bank::kQuestionRecordSize);
      std::size_t at = static_cast<std::size_t>(r - 1) * bank::kHelpRecordSize;
      help += bank::HelpBytes(bank::HelpFromBytes(at < hlp.size() ? std::string_view(hlp).substr(at, bank::kHelpRecordSize)
                                                                   : std::string_view()));
      ShowRecordProgress(i + 4, r);
    }
    if (entry.lastQuestion < 1) entry.lastQuestion = counter;
  }

  if (counter == 0) {
    // Without a single record there is no new bank: the old one stays.
    Refuse(" DIE EXTRAHIERTEN DATEIEN ENTHALTEN KEINE DATENSÄTZE - NICHTS GEÄNDERT ! "_cp);
    return;
  }
  if (counter > kMaxLinkedRecords) {
    Refuse(" MEHR ALS 9999 DATENSÄTZE - DIE THEMENTABELLE FASST SIE NICHT ! "_cp);
    return;
  }
  if (auto file = bank::UnwritableBankFile()) {
    Refuse(" " + *file + " DARF NICHT ERSETZT WERDEN (" + services::ErrorText(services::LastErrorCode()) +
           ") - NICHTS GEÄNDERT ! "_cp);
    return;
  }
  if (bank::WriteAndSwapBank(NewBankFiles(), {questions, help, LinkTopicTable(entries)}) != bank::SwapResult::kDone)
    throw services::FileError{services::LastErrorCode()};
  PrintAt(" FERTIG! 'FRAGEN.DAX' WURDE NEU ERSTELLT ! ", 23, 19, 79);
  PrintAt("BELIEBIGE TASTE DRÜCKEN"_cp, 25, 30, 31);
  tools::WaitForAnyKey();
}

}  // namespace

std::vector<LinkEntry> PlanLink(const std::vector<std::string>& titles, const std::vector<std::string>& extractFiles,
                                int& extractCount) {
  const int t = std::min(static_cast<int>(titles.size()), kMaxExtracts);
  const int e = static_cast<int>(extractFiles.size());
  std::vector<LinkEntry> entries(static_cast<std::size_t>(std::max(t, std::min(e, kMaxExtracts))));
  for (int i = 0; i < t; ++i) entries[static_cast<std::size_t>(i)].topicTitle = titles[static_cast<std::size_t>(i)];
  if (e == t) {
    for (auto& entry : entries) entry.stem = WithoutTrailingBlanks(entry.topicTitle.substr(0, 8));
    extractCount = t;
    return entries;
  }
  extractCount = std::min(e, kMaxExtracts);
  for (int i = 0; i < extractCount; ++i) {
    std::string name = WithoutTrailingBlanks(extractFiles[static_cast<std::size_t>(i)]);
    std::string stem = name.size() >= 4 ? name.substr(0, std::min<std::size_t>(name.size() - 4, 8)) : std::string();
    entries[static_cast<std::size_t>(i)].stem = stem;
    entries[static_cast<std::size_t>(i)].topicTitle = stem;
  }
  return entries;
}

std::string LinkTopicTable(const std::vector<LinkEntry>& entries) {
  std::string table;
  for (std::size_t i = 0; i < entries.size() && i < static_cast<std::size_t>(bank::kMaxTopics); ++i) {
    const LinkEntry& entry = entries[i];
    if (entry.topicTitle.empty() || entry.topicTitle == " ") continue;
    if (auto line = bank::TopicLine(entry.lastQuestion, entry.firstQuestion, entry.topicTitle))
      table += *line + "\r\n";
  }
  return table;
}

int RunFueger() {
  try {
    tools::ShowBackground(kScreenImage);
    for (;;) {
      int k = console::WaitKey();
      if (k == -console::key::kF1) {
        console::SaveScreen(1);
        RunLink();
        console::RestoreScreen(1);
      } else if (k == -console::key::kF2) {
        console::SaveScreen(2);
        PrintAt(" ABBRUCH MIT [ESC] ", 23, 32, 207);
        tools::WaitForAnyKey();
        console::RestoreScreen(2);
      } else if (k == console::key::kEsc) {
        console::ClearScreen();
        console::StartKonfig();
      }
    }
  } catch (const services::FileError& e) {
    console::ClearScreen();
    console::SetExitMessage("FUEGER: "_cp + services::ErrorText(e.code));
    return console::kExitRefused;
  }
}

}  // namespace fueger
