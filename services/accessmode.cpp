#include "services/accessmode.h"

#include <sys/stat.h>

#include "services/strings.h"

namespace services {

namespace {

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsGroupDirectory(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISGID) && (st.st_mode & S_IWGRP);
}

mode_t NewFileMode(const std::string& path) {
  if (!IsGroupDirectory(DirectoryOf(path))) return 0600;
  // The settings hold the keys and the overview password: no program of
  // the group's members needs to write them.
  return SameName(NameOf(path), kSettingsFileName) ? 0640 : 0660;
}

bool GiveNewFileMode(int fd, const std::string& path, mode_t limit) {
  return ::fchmod(fd, NewFileMode(path) & limit) == 0;
}

}  // namespace services
