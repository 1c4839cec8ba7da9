// Putting a new question bank in place: FRAGEN.DAX, HELP.DAX and THEMEN.DAX
// change together, with FRAGEN.ALT / HELP.ALT keeping the previous bank, and
// a crash at any moment leaves the bank wholly old or (after the next start
// of any program) wholly new.
//
// The tool writes every new file completely under a name of its own first.
// Then the swap record WECHSEL.DAX is written and synced: from that moment
// the swap is decided.  The renames follow (each bank name holds a complete
// file at every moment, the backup being a second name of the old file),
// and the record is removed.  A program that finds a record at its start
// finishes the renames it names; a record that was not written completely
// is removed and the bank stays as it was.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

inline constexpr const char* kSwapRecordFile = "WECHSEL.DAX";
// The backup generation of FRAGEN.DAX and HELP.DAX.
inline constexpr const char* kQuestionBackupFile = "FRAGEN.ALT";
inline constexpr const char* kHelpBackupFile = "HELP.ALT";

// The names the maintenance tools write a new bank under before the swap
// (the import, then the extract linker).  A swap record naming any other
// file as a new bank file is not followed.
inline constexpr const char* kImportQuestionFile = "WANDFRAG.NEU";
inline constexpr const char* kImportHelpFile = "WANDHELP.NEU";
inline constexpr const char* kImportTopicFile = "WANDTHEM.NEU";
inline constexpr const char* kLinkQuestionFile = "copFRAGN.DAX";
inline constexpr const char* kLinkHelpFile = "copHELP.DAX";
inline constexpr const char* kLinkTopicFile = "copTHEMN.DAX";

// One file of a swap: the complete new file becomes the bank file; the bank
// file it replaces is kept under backupFile (empty: not kept).
struct SwapFile {
  std::string bankFile;    // FRAGEN.DAX, HELP.DAX or THEMEN.DAX
  std::string newFile;     // one of the names above
  std::string backupFile;  // FRAGEN.ALT, HELP.ALT, or empty
};

// The swap of a new FRAGEN.DAX and HELP.DAX (kept as FRAGEN.ALT and
// HELP.ALT), and with a topic table when topicFile is not empty.
std::vector<SwapFile> BankSwapFiles(std::string_view questionFile, std::string_view helpFile,
                                    std::string_view topicFile);

// What became of a swap.
enum class SwapResult {
  kDone,        // the new files are in place
  kUnchanged,   // it failed before the renames, or a previous bank file
                // could not be kept: the bank is as it was, the new files
                // are removed
  kUnfinished,  // a rename failed: the next start of a program finishes it
};

// Swaps the new files in.  A new file that is missing is not moved (its bank
// file and backup stay as they are).  The error code is set unless done.
SwapResult SwapBank(const std::vector<SwapFile>& files);

// Removes the new files of a swap that are there (a leftover of an earlier
// run, or a swap given up).
void RemoveNewBankFiles(const std::vector<SwapFile>& files);

// Called by every program at its start, before anything reads the bank:
// completes a swap that was interrupted, or forgets one that was never
// decided.  Waits while another program is in the middle of a swap.
void CompleteBankSwap();

}  // namespace bank
