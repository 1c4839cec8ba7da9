// The account the server serves as.  Started by root (to listen on a low
// port and read a private key that only root may read), it gives up root
// for that account, its group and its group list before it serves anything.
#pragma once
#include <sys/types.h>

#include <optional>
#include <string>

namespace web {

struct Account {
  uid_t uid = 0;
  gid_t gid = 0;
  std::string name;  // empty for UID:GID: then the group list is GID alone
  std::string home;  // its home directory, "/" for UID:GID
};

// A name of the account database, or UID:GID by numbers.  Nothing, with
// the reason in error, for an unknown account and for root.
std::optional<Account> FindAccount(const std::string& text, std::string& error);

// Becomes the account for good: group list, group, then user, each checked,
// and root cannot be had back; HOME, USER and LOGNAME become the account's,
// for the programs of the sessions.  False with the reason in error.
bool BecomeAccount(const Account& account, std::string& error);

}  // namespace web
