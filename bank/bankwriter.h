// Writing a new question bank beside the old one and putting it in place
// (bank/bankswap.h): what the import tools and the platform import share.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bankswap.h"

namespace bank {

// The highest question number the topic table can hold (4 columns): an
// import stops before a bank of more questions.
inline constexpr int kMaxImportedRecords = 9999;

// Throws a file error when FRAGEN.DAX, HELP.DAX, THEMEN.DAX or the backups
// FRAGEN.ALT and HELP.ALT could not be written in place (read-only, a link,
// another account's file without write permission for us): the tools
// replace them by rename, which would pass over the protection.  Called
// before anything of the bank changes.
void RequireWritableBank();
// The first of those files that could not be written in place (the error
// code says why), or nothing: for a tool that names it in its refusal.
std::optional<std::string> UnwritableBankFile();

// The files of a new bank written beside the old one under the tool's names
// (files[i].newFile: created anew with mode 0600, a file of that name that
// is already there is refused), piece by piece: the disk starts writing
// each piece at once, so it works while the tool makes the next one, and
// the syncs before the swap find most of it written.  Unless the swap was
// reached, the new files (a leftover or planted one of those names too) are
// removed when the writer goes.
class BankWriter {
 public:
  explicit BankWriter(std::vector<SwapFile> files);
  ~BankWriter();
  BankWriter(const BankWriter&) = delete;
  BankWriter& operator=(const BankWriter&) = delete;

  // Appends bytes to file number i of the swap (made on the first call).
  // False with the error code set; after a failure nothing more is written
  // and SyncAndSwap gives up with that error.
  bool Append(std::size_t i, std::string_view bytes);
  // Makes the files that got nothing (empty), syncs all of them and swaps
  // the new bank in (SwapBank).  When a file could not be written the
  // bank stays unchanged (kUnchanged) and no new file is left behind.
  SwapResult SyncAndSwap();
  // Removes the new files (nothing once the swap was reached); the error
  // code stays as it was.
  void Discard();

 private:
  struct Written {
    std::string path;
    int fd = -1;
    std::size_t size = 0;
  };
  bool Fail(int err);
  std::vector<SwapFile> files_;
  std::vector<Written> written_;
  bool failed_ = false;
  bool swapped_ = false;
  int code_ = 0;
};

// Writes contents[i] completely under files[i].newFile with a BankWriter and
// swaps the new bank in.  A new file that cannot be written leaves the bank
// unchanged (and no new file behind).
SwapResult WriteAndSwapBank(const std::vector<SwapFile>& files, const std::vector<std::string_view>& contents);

}  // namespace bank
