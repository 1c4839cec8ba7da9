// Users and login: the login dialog of menu ANMELDUNG, the user file
// USERSN.DAX, the check that gates the exam and evaluation commands, and
// the second check before the personal list and the statistics.
//
// USERSN.DAX is always scrambled on disk; it is read in memory and
// extended by an atomic, locked append, never toggled in place.  In plain
// form it holds one line per user: the name padded with blanks to 14
// columns, then the password.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace trainer {

inline constexpr const char* kUserFile = "USERSN.DAX";
inline constexpr int kMaxNameLength = 11;
inline constexpr int kPasswordPositions = 8;

struct UserEntry {
  std::string name;
  std::string password;
};
// The plain line of a user (without CR LF).
std::string UserLineText(std::string_view name, std::string_view password);
// A line read back: the name is columns 1..11 and the password column 15
// to the end, both without blanks.
UserEntry ParseUserLine(std::string_view line);
// The first line of the user file with this name; nothing when the name
// is not there or the file does not exist.
std::optional<UserEntry> FindUser(std::string_view name);

// True when a typed name can be used: the user's personal error file is
// the name + ".feh" in the program directory, so a name may hold no path
// separator, no wildcard, no double quote and no "..".
bool SafeUserName(std::string_view name);

// Menu ANMELDUNG: asks for name and password and checks them (VerifyUser),
// or logs in the overview user.  Sets currentUser, currentPassword and
// loginState.
void LoginDialog();
// Looks currentUser up in the user file and offers to register it.
void VerifyUser();
// Returns when a user is logged in; otherwise shows the login request and
// abandons the command (throws CommandAbandoned).
void RequireLogin();
// Before LISTE and STATISTIK: a user line with the name and another
// password refuses the access (loginState 1); the command then goes on and
// shows nothing.
void CheckListAccess();
// True when the overview user is logged in by name (the menu's user check).
bool OverviewUserNamed();

}  // namespace trainer
