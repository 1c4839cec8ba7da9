#include "trainer/shell/login.h"

#include <vector>

#include "console/console.h"
#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "services/strings.h"
#include "toolkit/msgbox.h"
#include "toolkit/textin.h"
#include "trainer/shell/control.h"
#include "trainer/shell/state.h"

namespace trainer {

using namespace console;

namespace {

constexpr int kNameColumns = 14;  // the password starts in column 15
constexpr int kMessageRow = 18, kMessageColumn = 17;

const std::string& Key() { return services::GetSettings().scrambleKey; }

std::optional<std::vector<std::string>> UserLines() { return services::ReadScrambledLines(kUserFile, Key()); }

// Waits for any key without emptying the keyboard first.
void AnyKey() {
  while (PollKey().empty()) {
  }
}

// A message on row 18 that stays until a key is pressed; the cells under
// it are put back afterwards.
void MessageUntilKey(const std::string& text) {
  CellBuffer under;
  const int right = std::min(kMessageColumn + static_cast<int>(text.size()) - 1, kColumns);
  SaveRect(kMessageRow, kMessageColumn, kMessageRow, right, under);
  PrintAt(text, kMessageRow, kMessageColumn, 207);
  AnyKey();
  RestoreRect(kMessageRow, kMessageColumn, kMessageRow, right, under);
}

void WarningColours(bool on) {
  auto& c = Config();
  const std::int16_t attr = on ? 79 : 112;
  c.barAttr = c.boxAttr = c.itemAttr = attr;
}

// The registration question; true for J, false for N (and Esc when
// allowEsc).  Other keys are ignored.
bool AskRegistration(bool allowEsc) {
  PrintAt("         BENUTZER IST NICHT EINGETRAGEN !        ", kMessageRow, kMessageColumn, 47);
  PrintAt(" SOLLEN DER NAME UND DAS PAßWORT EINGETRAGEN WERDEN ?"_cp, 15, 14, 207);
  PrintAt(" J/N ", 15, 67, 79);
  for (;;) {
    const std::string k = PollKey();
    if (k == "J" || k == "j") return true;
    if (k == "N" || k == "n") return false;
    if (allowEsc && k.size() == 1 && k[0] == key::kEsc) return false;
  }
}

// Appends the user line of the current name and password.  The append is
// locked and atomic, so learners registering at the same moment all end up
// in the file.  Afterwards the first line of the name decides: when another
// learner registered the same name first, this login is refused.
void Register() {
  auto& t = Trainer();
  if (!services::AppendScrambledLine(kUserFile, UserLineText(t.currentUser, t.currentPassword), Key())) {
    MessageUntilKey("  DIE BENUTZERDATEI KANN NICHT GESCHRIEBEN WERDEN !  ");
    return;
  }
  auto entry = FindUser(t.currentUser);
  if (entry && entry->password == t.currentPassword) {
    t.currentUser = entry->name;
    t.loginState = kLoggedIn;
  } else {
    t.loginState = kNotLoggedIn;
    MessageUntilKey("  FALSCHES ODER BEREITS VORHANDENES PAßWORT !!!  "_cp);
  }
}

// The keys of the hidden password field; false when Esc left it.
bool ReadPasswordKeys(std::string& password) {
  const std::string blackout = "█"_cp;
  PrintAt(std::string(kPasswordPositions, blackout[0]), 8, 41, 0);
  std::vector<std::string> positions;
  for (;;) {
    // The cursor waits where the next position goes, for those who follow
    // it (braille displays, screen readers).
    Locate(8, 41 + static_cast<int>(positions.size()));
    ShowCursor(true);
    const std::string k = PollKey();
    if (k.empty()) continue;
    if (k.size() == 1 && k[0] == key::kBackspace) {
      if (!positions.empty()) {
        positions.pop_back();
        PrintAt(blackout, 8, 41 + static_cast<int>(positions.size()), 0);
      }
      continue;
    }
    if (k.size() == 1 && k[0] == key::kEsc) {
      toolkit::MSGBOX("", 0, Config());
      return false;
    }
    std::string joined;
    for (auto& p : positions) joined += p;
    joined = services::RemoveBlanks(joined);
    if (k.size() == 1 && k[0] == key::kEnter) {
      if (joined.empty()) continue;
      password = joined;
      return true;
    }
    // A line end inside the password would break the user file's lines.
    if (k.find('\r') != std::string::npos || k.find('\n') != std::string::npos) continue;
    positions.push_back(k);
    PrintAt("*", 8, 40 + static_cast<int>(positions.size()), 7);
    if (static_cast<int>(positions.size()) == kPasswordPositions) {
      password = services::RemoveBlanks(joined + k);
      if (!password.empty()) return true;
      // Eight blanks are no password: the field starts again.
      positions.clear();
      PrintAt(std::string(kPasswordPositions, blackout[0]), 8, 41, 0);
    }
  }
}

// Reads the hidden password; false when Esc left it.
bool ReadPassword(std::string& password) {
  Locate(7, 1);
  toolkit::MSGBOX(" Paßwort: "_cp, 17, Config());
  const bool complete = ReadPasswordKeys(password);
  ShowCursor(false);
  return complete;
}

}  // namespace

std::string UserLineText(std::string_view name, std::string_view password) {
  std::string line(name);
  if (line.size() < kNameColumns) line.resize(kNameColumns, ' ');
  line += password;
  return line;
}

UserEntry ParseUserLine(std::string_view line) {
  UserEntry e;
  e.name = services::RemoveBlanks(line.substr(0, std::min<std::size_t>(line.size(), kMaxNameLength)));
  if (line.size() > kNameColumns) e.password = services::RemoveBlanks(line.substr(kNameColumns));
  return e;
}

std::optional<UserEntry> FindUser(std::string_view name) {
  auto lines = UserLines();
  if (!lines) return std::nullopt;
  for (const auto& line : *lines) {
    UserEntry e = ParseUserLine(line);
    if (services::SameName(e.name, name)) return e;
  }
  return std::nullopt;
}

bool SafeUserName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (unsigned char c : name)
    if (c < 32 || c == '/' || c == '\\' || c == '*' || c == '?' || c == '"') return false;
  return true;
}

bool OverviewUserNamed() { return Trainer().currentUser == kOverviewUser; }

void LoginDialog() {
  auto& t = Trainer();
  SaveScreen(4);
  Locate(3, 1);
  toolkit::MSGBOX("Name:            ", 17, Config());
  t.currentUser.clear();
  t.currentPassword.clear();
  t.loginState = kNotLoggedIn;
  for (;;) {
    // The name.
    Locate(4, 38);
    int exitCode = 0;
    toolkit::TEXTIN(t.currentUser, kMaxNameLength, false, false, exitCode, 31);
    t.currentUser = services::RemoveBlanks(services::CapitaliseWords(t.currentUser));
    if (exitCode == toolkit::kInputEsc) {
      t.currentUser.clear();
      toolkit::MSGBOX("", 0, Config());
      RestoreScreen(4);
      return;
    }
    if (t.currentUser.empty()) continue;
    if (!SafeUserName(t.currentUser)) {
      MessageUntilKey("  NAME NICHT ZULÄSSIG: OHNE / \\ * ? \" UND .. EINGEBEN !  "_cp);
      continue;
    }
    // The password; Esc goes back to the name.
    if (ReadPassword(t.currentPassword)) break;
  }
  RestoreScreen(4);
  toolkit::MSGBOX("", 0, Config());
  if (t.currentUser == kOverviewUser) {
    // The overview account is not in the user file and never gets there.
    if (t.currentPassword == services::GetSettings().overviewPassword) t.loginState = kLoggedIn;
    return;
  }
  VerifyUser();
}

void VerifyUser() {
  auto& t = Trainer();
  auto lines = UserLines();
  if (!lines) {
    SaveScreen(4);
    const bool yes = AskRegistration(false);
    RestoreScreen(4);
    if (yes) Register();
    return;
  }
  SaveScreen(3);
  std::optional<UserEntry> found;
  for (const auto& line : *lines) {
    UserEntry e = ParseUserLine(line);
    if (services::SameName(e.name, t.currentUser)) {
      found = e;
      break;
    }
  }
  if (found) {
    // A name that differs only in case is the same learner (they share the
    // personal error file): the registered spelling is used from here on.
    if (found->password == t.currentPassword) {
      t.currentUser = found->name;
      t.loginState = kLoggedIn;
    } else {
      t.loginState = kNotLoggedIn;
      PrintAt("  FALSCHES ODER BEREITS VORHANDENES PAßWORT !!!  "_cp, kMessageRow, kMessageColumn, 207);
      AnyKey();
    }
  } else if (AskRegistration(true)) {
    RestoreScreen(3);
    Register();
    return;
  }
  RestoreScreen(3);
}

void RequireLogin() {
  WarningColours(true);
  if (Trainer().loginState == kLoggedIn) {
    WarningColours(false);
    return;
  }
  Locate(3, 1);
  toolkit::MSGBOX("Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !"_cp, 59, Config());
  WaitKey();
  toolkit::MSGBOX("", 0, Config());
  WarningColours(false);
  throw CommandAbandoned{};
}

void CheckListAccess() {
  auto& t = Trainer();
  SaveScreen(3);
  // Without a user file (nobody has registered yet) no line refuses the
  // access; the overview user then sees the lists of the log.
  if (auto lines = UserLines()) {
    for (const auto& line : *lines) {
      UserEntry e = ParseUserLine(line);
      if (!services::SameName(e.name, t.currentUser)) continue;
      if (e.password == t.currentPassword) {
        t.loginState = kLoggedIn;
      } else {
        PrintAt(" Für Fremde kein Zugang zur persönlichen 'LISTE' "_cp, kMessageRow, kMessageColumn, 207);
        t.loginState = kNotLoggedIn;
        AnyKey();
      }
      break;
    }
  }
  RestoreScreen(3);
}

}  // namespace trainer
