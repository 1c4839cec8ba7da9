// wandler: turns the topic files THEMA1.ASC ... THEMA16.ASC of the
// exchange format back into a question bank.  Every file is checked before
// anything changes; the new FRAGEN.DAX and HELP.DAX and the new record
// ranges of THEMEN.DAX are built completely beside the old bank and put in
// place together only when every file was imported (the old bank is kept
// as FRAGEN.ALT / HELP.ALT, bank/bankswap.h); then the program hands over to
// konfig.
// A parameter error stops the import with the bank unchanged; its message
// is also left on the terminal after the stop.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bankswap.h"
#include "bank/exchange.h"

namespace wandler {

// The program body (main runs it through console::RunProgram).
int RunWandler();

// The names the new bank is built under before it is put in place.
inline constexpr const char* kNewQuestionFile = bank::kImportQuestionFile;
inline constexpr const char* kNewHelpFile = bank::kImportHelpFile;
inline constexpr const char* kNewTopicFile = bank::kImportTopicFile;

// A bank imported in memory from a run of exchange files.
struct ImportedBank {
  // FRAGEN.DAX: the stored records back to back (those not handed over,
  // see ImportFiles)
  std::string questions;
  std::string help;  // HELP.DAX, record for record
  // First and last question number of the records of file k (1..16); both
  // 0 for a file not imported.
  std::array<int, bank::kMaxExchangeFiles + 1> first{}, last{};
  int records = 0;  // the record counter: Satzanfang lines met
  bool parameterError = false;
  int errorFile = 0;  // the file and line named by the parameter error
  int errorLine = 0;
};

// The lines of an exchange file one at a time, split as bank::ExchangeLines
// splits them (CR LF, CR or LF; a Ctrl-Z ends the file), without copying.
class LineCursor {
 public:
  explicit LineCursor(std::string_view content);
  bool Next(std::string_view& line);

 private:
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::size_t NextOf(char c, std::size_t& found);
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t nextLf_ = kUnknown, nextCr_ = kUnknown;
};

// The file check of bank::CheckExchangeFile over the lines of LineCursor.
bank::FileCheck CheckExchangeText(std::string_view content);

// What the screen shows while a file is imported.
class ImportProgress {
 public:
  virtual ~ImportProgress() = default;
  virtual void StartFile(int file) = 0;
  // Before each line is interpreted, with the record counter at that moment.
  virtual void BeforeLine(int file, int recordCounter) = 0;
};

// Imports file number file (1..16) of a run, continuing the reader's state
// (the record being built and the record counter carry over from the
// previous file).  Stops at a parameter error, which is recorded in out.
void ImportFile(bank::ExchangeReader& reader, int file, std::string_view content, ImportedBank& out,
                ImportProgress* progress);
// Imports the contents of THEMA1.ASC, THEMA2.ASC, ... in order; stops at the
// first parameter error.  With takeRecords, the FRAGEN.DAX and HELP.DAX
// bytes of each file are handed over as soon as the file is imported and
// are then dropped from the result: a large import holds the records of
// one file at a time, and they can go to disk while the next file is read.
using RecordsOfAFile = std::function<void(std::string_view questions, std::string_view help)>;
ImportedBank ImportFiles(const std::vector<std::string_view>& contents, ImportProgress* progress = nullptr,
                         const RecordsOfAFile& takeRecords = {});

// The new THEMEN.DAX for an imported run of fileCount files: the titles of
// the current table (its first 16 lines), replaced by "THEMA1", "THEMA2",
// ... for the imported files when the table's line count differs from the
// file count; entries without a title or with the range 0 ... 0 left out.
std::string NewTopicTable(std::string_view currentTable, int fileCount, const ImportedBank& imported);

}  // namespace wandler
