#include "tools/ascii/ascii.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/records.h"
#include "console/console.h"
#include "console/handover.h"
#include "console/runtime.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "services/largefile.h"
#include "services/strings.h"
#include "services/tempfile.h"
#include "tools/common/toolcommon.h"

namespace ascii {

namespace {

using console::PrintAt;
using tools::Repeat;

constexpr const char* kScreenImage = "asci.scr";

// ShowBackground leaves a cleared screen when the image can't be loaded, so the key label is drawn
// afterwards in either case.
void DrawMainScreen() {
  tools::ShowBackground(kScreenImage);
  PrintAt("F1-ASCII-DATEIEN │        "_cp, 25, 5, 31);
}

// An empty topic file counts as missing too, since it names no topic to export.
bool TopicTableMissing() {
  return !services::FileExists(bank::kTopicFile) || services::FileSizeByName(bank::kTopicFile) <= 0;
}

// The earlier files are replaced: a read-only one (or a link) stops the
// export before any of them is gone.
// The first exchange file the export may not replace (read-only, a link,
// another account's file; the error code says why), or nothing.
std::optional<std::string> UnwritableExchangeFile() {
  for (int n = 1; n <= bank::kMaxExchangeFiles; ++n)
    if (!services::WritableInPlace(bank::ExchangeFileName(n))) return bank::ExchangeFileName(n);
  return std::nullopt;
}

void RemoveEarlierOutput() {
  if (UnwritableExchangeFile()) throw services::FileError{services::LastErrorCode()};
  for (int n = 1; n <= bank::kMaxExchangeFiles; ++n)
    if (services::FileExists(bank::ExchangeFileName(n))) services::RemoveFile(bank::ExchangeFileName(n));
}

// A bank file whole, or nothing when it is missing (no records).
services::FileBytes BankBytes(const char* file) {
  // Only absence gives an empty result; a file that exists but can't be read throws, so a read
  // error is not mistaken for an empty bank.
  if (!services::FileExists(file)) return {};
  auto bytes = services::ReadLargeFile(file);
  if (!bytes) throw services::FileError{services::LastErrorCode()};
  return std::move(*bytes);
}

// Topic n has its own row n + 4, so topics 1 to 16 use rows 5 to 20, above the message on row 23.
// Printing the label again blanks the previous number, which starts at column 55, right after the
// colon (44 + 11).
void ShowProgress(int topic, int record) {
  PrintAt(" '" + bank::ExchangeFileStem(topic) + ".ASC'          ", topic + 4, 20, 112);
  PrintAt(" DATENSATZ:       ", topic + 4, 44, 112);
  PrintAt(services::NumberText(record), topic + 4, 55, 112);
}

// F1: the export with its messages.
void RunExport() {
  // Refused before anything changes: the export would first remove the
  // files it writes anew.
  if (auto file = UnwritableExchangeFile()) {
    const std::string text = (" " + *file + " DARF NICHT ERSETZT WERDEN (" + services::ErrorText(services::LastErrorCode()) +
                              ") - NICHTS GEÄNDERT ! "_cp)
                                 .substr(0, console::kColumns);
    PrintAt(text, 23, 1 + (console::kColumns - static_cast<int>(text.size())) / 2, 79);
    tools::WaitForAnyKey();
    return;
  }
  PrintAt(" BITTE WARTEN ! DIE THEMENBEREICHE WERDEN EXTRAHIERT... ", 23, 12, 79);
  PrintAt(" BITTE WARTEN !", 23, 12, 207);
  if (ExportBank() == ExportOutcome::kNoTopicTable) {
    console::SaveScreen(1);
    PrintAt("   ACHTUNG! ES WURDE KEINE THEMENAUSWAHL INSTALLIERT...   ", 23, 12, 79);
    tools::WaitForAnyKey();
    console::RestoreScreen(1);
    console::StartKonfig();
  }
  PrintAt("           FERTIG ! BELIEBIGE TASTE DRÜCKEN...          "_cp, 23, 12, 175);
  tools::WaitForAnyKey();
}

// F2: what the export does and where its files go.
void ShowInformation() {
  console::SaveScreen(2);
  PrintAt(Repeat("█"_cp, 80), 1, 1, 1);
  PrintAt("│ NACH ASCII │"_cp, 1, 34, 31);
  PrintAt(" │ SAPIENTRON"_cp, 1, 67, 31);
  // 1840 is 23 rows of 80 cells, filling rows 2 to 24. It has to precede the rules and text lines,
  // which are printed over it.
  PrintAt(Repeat("█"_cp, 1840), 2, 1, 7);
  PrintAt(Repeat("─"_cp, 70), 3, 6, 112);
  PrintAt(Repeat("─"_cp, 69), 23, 6, 112);
  static const struct {
    int row;
    std::string text;
  } kLines[] = {
      {4, " HIER WERDEN DIE THEMENBEREICHE IN ASCII-DATEIEN AUSGEGEBEN UND KÖNNEN  "_cp},
      {5, " MIT NAHEZU JEDER TEXTVERARBEITUNG BELIEBIG EDITIERT WERDEN.                     "_cp},
      {7, " ALLERDINGS IST DIESE METHODE NUR DEM GEÜBTEN COMPUTERANWENDER ZU       "_cp},
      {8, " EMPFEHLEN, DER SEIN TEXTPROGRAMM GUT BEHERRSCHT UND KEINE BERÜHRUNGS-  "_cp},
      {9, " ÄNGSTE AUF DER DOS-EBENE HAT.                                         "_cp},
      {11, " DIE VORHANDENEN FACHBEREICHE WERDEN IN DATEIEN 'THEMA1.ASC,THEMA2.ASC, "_cp},
      {12, " THEMA3.ASC' BIS 'THEMA16.ASC' UNTERTEILT UND IM ASCII-FORMAT AUF DIE   "_cp},
      {13, " FESTPLATTE GESCHRIEBEN. BITTE SEHEN SIE SICH HIERZU UNBEDINGT DEN      "_cp},
      {14, " AUFBAU DER DATEI 'BEISPIEL.TXT' AN.                      "_cp},
      {17, " WENN DIE BEARBEITETEN DATEIEN 'THEMA1.ASC, THEMA2.ASC, USW.' WIEDER  "_cp},
      {18, " ZU EINER GROßEN DATEI ZUSAMMENGESETZT WERDEN SOLLEN, MÜSSEN SIE DIE  "_cp},
      {19, " MENÜOPTION 'VON ASCII NACH DAX' WÄHLEN.    "_cp},
      {21, " DIE BISHERIGE 'FRAGEN.DAX' UND 'HELP.DAX' ERHALTEN DIE EXTENSION '.ALT'."_cp},
  };
  for (const auto& line : kLines) PrintAt(line.text, line.row, 5, 112);
  PrintAt(Repeat("█"_cp, 80), 25, 1, 1);
  PrintAt("│ "_cp + std::string(23, ' ') + " │      │ ABBRUCH MIT [ESC] "_cp, 25, 28, 31);
  tools::WaitForAnyKey();
  console::RestoreScreen(2);
}

}  // namespace

// The earlier files go before the topic table is checked, so a result of kNoTopicTable also leaves
// no old export behind.
ExportOutcome ExportBank() {
  RemoveEarlierOutput();
  if (TopicTableMissing()) return ExportOutcome::kNoTopicTable;
  console::ShowCursor(false);
  std::vector<bank::TopicEntry> topics = bank::ReadTopics();
  const services::FileBytes questions = BankBytes(bank::kQuestionFile);
  const services::FileBytes help = BankBytes(bank::kHelpFile);
  // The views point into questions and help, which must stay alive and unchanged until the last
  // record is appended.
  const std::string_view q = questions.View(), h = help.View();
  const int count = bank::RecordCount(static_cast<std::int64_t>(q.size()), bank::kQuestionRecordSize);
  // Every file is written before the first is put in place, so the disk
  // writes them while the next ones are built.  They go in place in order:
  // a failure leaves the files before it in place and none after it, as if
  // each had been put in place at once.
  std::array<services::TempFile, bank::kMaxExchangeFiles + 1> written;
  // A topic without text never opened its temporary file, so its negative descriptor marks it as
  // nothing to commit. Slot 0 of written stays unused because topics count from 1.
  auto putInPlace = [&](int upTo) {
    for (int k = 1; k <= upTo; ++k)
      if (written[static_cast<std::size_t>(k)].Fd() >= 0 && !written[static_cast<std::size_t>(k)].Commit())
        throw services::FileError{services::LastErrorCode()};
  };
  const int files = std::min<int>(static_cast<int>(topics.size()), bank::kMaxExchangeFiles);
  for (int n = 1; n <= files; ++n) {
    const bank::TopicEntry& topic = topics[static_cast<std::size_t>(n - 1)];
    std::string text;
    // One buffer a file, grown once: a record's text is at most 2 600 bytes.
    const int first = std::max<int>(topic.firstQuestion, 1), last = std::min<int>(topic.lastQuestion, count);
    // The clamped range only sizes the buffer: with 30 records, a topic from 0 to 40 reserves 30 *
    // 2600 = 78000 bytes. The loop below walks the unclamped range and skips the same numbers.
    if (last >= first) text.reserve(static_cast<std::size_t>(last - first + 1) * 2600);
    for (int r = topic.firstQuestion; r <= topic.lastQuestion; ++r) {
      if (r < 1 || r > count) continue;  // no record has that number
      // Record r starts r - 1 record sizes into its file. The question offset is in range because
      // r <= count, but the help file may be shorter, and substr beyond its end would throw; such
      // a record gets an empty help text.
      std::size_t qAt = static_cast<std::size_t>(r - 1) * bank::kQuestionRecordSize;
      std::size_t hAt = static_cast<std::size_t>(r - 1) * bank::kHelpRecordSize;
      bank::AppendExchangeRecordText(text, q.substr(qAt, bank::kQuestionRecordSize),
                                     hAt < h.size() ? h.substr(hAt, bank::kHelpRecordSize) : std::string_view(), r);
      ShowProgress(n, r);
    }
    if (!text.empty() && !services::WriteReplacement(written[static_cast<std::size_t>(n)], bank::ExchangeFileName(n), text)) {
      // Kept before the commits, which may set another error code; the caller should see why this
      // write failed.
      const int code = services::LastErrorCode();
      putInPlace(n - 1);
      throw services::FileError{code};
    }
  }
  putInPlace(files);
  return ExportOutcome::kDone;
}

int RunAscii() {
  try {
    DrawMainScreen();
    for (;;) {
      int k = console::WaitKey();
      if (k == -console::key::kF1) {
        console::SaveScreen(1);
        RunExport();
        console::RestoreScreen(1);
      } else if (k == -console::key::kF2) {
        ShowInformation();
      } else if (k == console::key::kEsc) {
        console::ClearScreen();
        console::StartKonfig();
      }
    }
  } catch (const services::FileError& e) {
    console::ClearScreen();
    console::SetExitMessage("ASCII: "_cp + services::ErrorText(e.code));
    return console::kExitRefused;
  }
}

}  // namespace ascii
