// The file scrambler.  A scrambled file is its plain bytes XORed with a key
// stream that depends on the effective key and the file's length; the
// transform is its own inverse.  Files are never toggled in place: readers
// unscramble chunk by chunk in memory, writers stream the old content into
// a temporary file scrambled for the new length and replace the file
// atomically under a lock.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/strings.h"

namespace services {

// data[i] ^= key[i mod length(key)]; nothing when either is empty.
void XorWithKey(std::string& data, std::string_view key);
// The key stream of a scrambled file of the given length: the byte at
// offset p is XORed with stream[p mod size].  Empty for an empty file or
// key.  Any stretch of a file can be (un)scrambled on its own with it.
std::string KeyStream(std::size_t length, std::string_view key, std::string_view mixConstant);
// XORs count bytes that stand at a file offset with the key stream.
void ApplyKeyStream(std::string_view stream, std::size_t offset, char* data, std::size_t count);
// The block transform of the whole content in memory, with the mixing
// constant of the settings (or the one given).
void ScrambleBytes(std::string& data, std::string_view key);
void ScrambleBytes(std::string& data, std::string_view key, std::string_view mixConstant);
// Toggles a file between plain and scrambled form, atomically under an
// exclusive lock.  Nothing happens when the file cannot be opened.
void ScrambleFile(std::string_view name, std::string_view key);

// A scrambled file opened for reading: a snapshot of it as it was when it
// was opened (the shared lock is held only to open it), any stretch of
// which can be read and unscrambled on its own, from several threads at
// once.
class ScrambledSnapshot {
 public:
  ScrambledSnapshot() = default;
  ~ScrambledSnapshot();
  ScrambledSnapshot(const ScrambledSnapshot&) = delete;
  ScrambledSnapshot& operator=(const ScrambledSnapshot&) = delete;
  // False when the file is missing or cannot be opened (error code set).
  bool Open(std::string_view name, std::string_view key);
  std::size_t Length() const { return length_; }
  // Up to count plain bytes from offset into data; how many (fewer only at
  // the end), -1 on a read error.
  long Read(std::size_t offset, char* data, std::size_t count) const;

 private:
  int fd_ = -1;
  std::size_t length_ = 0;
  std::string stream_;
};

// The plain content of a scrambled file in chunks of at most 64 KiB, in
// order, as it was when the reading began (the shared lock is held only to
// open it); stops when visit returns false.  False when the file is missing
// or cannot be read (error code set).
bool ForEachScrambledChunk(std::string_view name, std::string_view key,
                           const std::function<bool(std::string_view)>& visit);
// Its lines (split as ReadScrambledLines splits them, each line held to
// 64 KiB), with memory that does not grow with the file.
bool ForEachScrambledLine(std::string_view name, std::string_view key,
                          const std::function<bool(std::string_view)>& visit);
// The same for the lines of an open file that start at an offset in
// [from, to): a stretch of the file, read on its own.  Stretches that meet
// give every line once, so several threads can go over one file.  False
// when the file cannot be read; the error code is the caller's to set, so
// that those threads share nothing.
bool ForEachScrambledLineIn(const ScrambledSnapshot& file, std::size_t from, std::size_t to,
                            const std::function<bool(std::string_view)>& visit);
// The plain content of a scrambled file, read under a shared lock; the
// file on disk is not touched.  Nothing when the file is missing.
std::optional<std::string> ReadScrambled(std::string_view name, std::string_view key);
// Its lines (split at CR LF; a last line without CR LF counts).
std::optional<std::vector<std::string>> ReadScrambledLines(std::string_view name, std::string_view key);
// Appends one line (CR LF added) to a scrambled file, creating it when
// missing: under the exclusive lock, one pass over the old file writes the
// new one (each chunk unscrambled and scrambled for the new length), which
// then replaces it atomically.
bool AppendScrambledLine(std::string_view name, std::string_view line, std::string_view key);
// Writes a scrambled file anew from plain content.
bool WriteScrambled(std::string_view name, std::string_view plain, std::string_view key);

}  // namespace services
