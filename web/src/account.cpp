/*
 * Turns the text of --benutzer into numeric ids and later moves the whole process over to them.
 * FindAccount only looks up and judges, so it changes nothing; BecomeAccount makes the switch and
 * must come after whatever needs root, such as the private key or a low port. An empty name in the
 * Account marks the UID:GID form, and it decides how the group list is set.
 */
#include "account.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <charconv>
#include <vector>

#include "services/cp437.h"
#include "services/errors.h"

namespace web {

namespace {

// The whole text has to be one decimal number: "12x" stops before the end, "-1" does not parse as
// unsigned, and a value too large sets ec.
bool ParseId(std::string_view text, unsigned& out) {
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// The account by name, or by number when it was given as UID:GID.
std::string NameOf(const Account& a) { return a.name.empty() ? std::to_string(a.uid) : a.name; }

// Reads errno, so it has to be called before another system call can change it.
std::string Failure(const char* what, const Account& a) {
  return std::string(what) + " für das Konto " + NameOf(a) +
         " nicht möglich: " + services::Cp437ToUtf8(services::SystemErrorText(errno));
}

}  // namespace

std::optional<Account> FindAccount(const std::string& text, std::string& error) {
  Account a;
  if (auto colon = text.find(':'); colon != std::string::npos) {
    unsigned uid = 0, gid = 0;
    if (!ParseId(std::string_view(text).substr(0, colon), uid) || !ParseId(std::string_view(text).substr(colon + 1), gid)) {
      error = "--benutzer erwartet einen Kontonamen oder UID:GID, nicht " + text;
      return std::nullopt;
    }
    a.uid = uid;
    a.gid = gid;
    a.home = "/";
  } else {
    struct passwd entry, *found = nullptr;
    std::vector<char> buffer(16384);
    // An unknown name gives 0 with found left null, so both are tested. The fields of entry point
    // into buffer, hence the copies into a below.
    if (::getpwnam_r(text.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
      error = "Konto nicht gefunden: " + text;
      return std::nullopt;
    }
    a.uid = found->pw_uid;
    a.gid = found->pw_gid;
    a.name = found->pw_name;
    a.home = found->pw_dir;
  }
  // Holds for both forms: "0:1000" and "1000:0" are refused, and so is a named account whose
  // primary group is root's.
  if (a.uid == 0 || a.gid == 0) {
    error = "--benutzer " + text + ": der Server läuft nicht als root und nicht mit der Gruppe root";
    return std::nullopt;
  }
  return a;
}

bool BecomeAccount(const Account& a, std::string& error) {
  const char* failed = nullptr;
  // The order matters: changing groups takes privileges that setresuid gives up, so the user comes
  // last. The chain stops at the first failure, which leaves its errno for Failure.
  if ((a.name.empty() ? ::setgroups(1, &a.gid) : ::initgroups(a.name.c_str(), a.gid)) != 0)
    failed = "Gruppenliste";
  else if (::setresgid(a.gid, a.gid, a.gid) != 0)
    failed = "Gruppenwechsel";
  else if (::setresuid(a.uid, a.uid, a.uid) != 0)
    failed = "Kontowechsel";
  if (failed) {
    error = Failure(failed, a);
    return false;
  }
  // Root must be gone for good, not only as the effective user.
  if (::setuid(0) == 0 || ::geteuid() != a.uid || ::getegid() != a.gid) {
    error = "Das Konto " + NameOf(a) + " ließ sich nicht sicher annehmen";
    return false;
  }
  const std::string name = NameOf(a);
  ::setenv("HOME", a.home.c_str(), 1);
  ::setenv("USER", name.c_str(), 1);
  ::setenv("LOGNAME", name.c_str(), 1);
  return true;
}

}  // namespace web
