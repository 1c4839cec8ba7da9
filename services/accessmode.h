// The installation's access model decides the mode of every file a program
// creates, not the umask of whoever runs it: a class installation (its
// directory setgid and writable for the group, as sapientron-neu --gruppe
// makes it) gives its data files 0660 and SAPIENTRON.INI 0640, a private
// one 0600.  The group comes from the setgid directory.
#pragma once
#include <string>
#include <sys/types.h>

namespace services {

inline constexpr const char* kSettingsFileName = "SAPIENTRON.INI";

// True when the directory at dir (an on-disk path) is a class
// installation's: setgid and writable for its group.
bool IsGroupDirectory(const std::string& dir);

// The mode a new file at path (an on-disk path) gets in the directory it
// is created in.
mode_t NewFileMode(const std::string& path);

// Gives the file just created at fd the mode of NewFileMode(path), at most
// limit.  False with errno set.
bool GiveNewFileMode(int fd, const std::string& path, mode_t limit = 0666);

}  // namespace services
