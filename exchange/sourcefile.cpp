#include "exchange/sourcefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "exchange/utf8.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"

namespace exchange {

namespace {

std::string WhatItIs(mode_t mode) {
  if (S_ISDIR(mode)) return "ist ein Verzeichnis, keine Datei";
  if (S_ISFIFO(mode)) return "ist eine benannte Pipe (FIFO), keine Datei";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ist ein Gerät, keine Datei";
  if (S_ISSOCK(mode)) return "ist ein Socket, keine Datei";
  return "ist keine gewöhnliche Datei";
}

}  // namespace

int OpenSourceFile(std::string_view cp437Name, std::string& why) {
  const std::optional<std::string> found = services::FindFile(cp437Name);
  // The file services find regular files only: anything else of that name
  // is looked at as named, to say what it is.
  const std::string path = found ? *found : services::Cp437ToUtf8(cp437Name);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    why = "ist nicht lesbar: " + Utf8(services::ErrorText(services::CodeFromErrno(errno)));
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    why = WhatItIs(st.st_mode);
    return -1;
  }
  // Without waiting on a pipe put there in the meantime; checked once more
  // on what was opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = "ist nicht lesbar: " + Utf8(services::ErrorText(services::CodeFromErrno(errno)));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = WhatItIs(st.st_mode);
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool ReadPieces(int fd, std::size_t piece, const std::function<bool(std::string_view)>& take, std::string& why) {
  std::string buffer(piece, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = "ist nicht lesbar: " + Utf8(services::ErrorText(services::CodeFromErrno(errno)));
      return false;
    }
    if (n == 0 || !take(std::string_view(buffer.data(), static_cast<std::size_t>(n)))) return true;
  }
}

}  // namespace exchange
