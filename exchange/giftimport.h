// GIFT into the question bank: every question of a GIFT file becomes a
// bank record, appended after the existing questions, and every category a
// new topic of THEMEN.DAX.  A question of a kind the bank does not know is
// reported and skipped; a question the bank cannot hold as it is (a text
// too long for its lines, a solution too long for its field, too many
// choices) refuses the whole import, and then nothing changes.  The new
// bank and topic table are put in place in one swap, as wandler puts its
// import in place (bank/bankswap.h).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "bank/exchange.h"
#include "exchange/giftread.h"

namespace exchange {

struct ImportPlan {
  struct Topic {
    std::string title;  // CP437
    int questions = 0;
  };
  std::vector<bank::BankRecord> records;  // in topic order
  std::vector<Topic> topics;
  std::vector<std::string> report;  // UTF-8, one line per finding
  int refused = 0;
  int skipped = 0;
};

// The records and topics of the questions of a GIFT file.
ImportPlan PlanImport(const std::vector<GiftQuestion>& questions);

// A text line cut into lines of at most width characters at blanks; the
// continuation lines start with indent blanks.  False when a word does not
// fit.
bool WrapLine(std::string_view line, std::size_t width, std::size_t indent, std::vector<std::string>& out);

// Imports the GIFT file (UTF-8 bytes) into the bank of the current
// directory.  True when the bank was changed; report says what happened.
bool ImportGift(std::string_view utf8, std::vector<std::string>& report);

}  // namespace exchange
