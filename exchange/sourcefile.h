// The file an import reads, named on the command line: found as the file
// services find files (the case of the name aside), and only a regular
// file: a directory, a named pipe or a device is refused with what it is
// (a pipe or device could hang the import or feed it without end).
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace exchange {

// The open file, or -1 with why (German, the name not included: "fehlt",
// "ist ein Verzeichnis", ...).
int OpenSourceFile(std::string_view cp437Name, std::string& why);

// Reads the open file to its end in pieces of at most piece bytes, each
// handed to take; stops early when take returns false.  False with why
// when a read fails.
bool ReadPieces(int fd, std::size_t piece, const std::function<bool(std::string_view)>& take, std::string& why);

}  // namespace exchange
