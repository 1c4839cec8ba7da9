// The file scrambler.  A scrambled file is its plain bytes XORed with a key
// stream that depends on the effective key and the file's length; the
// transform is its own inverse.  Files are never toggled in place: readers
// unscramble in memory, writers build the new content, scramble it for its
// new length and replace the file atomically under a lock.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/strings.h"

namespace services {

// data[i] ^= key[i mod length(key)]; nothing when either is empty.
void XorWithKey(std::string& data, std::string_view key);
// The block transform of the whole content in memory, with the mixing
// constant of the settings (or the one given).
void ScrambleBytes(std::string& data, std::string_view key);
void ScrambleBytes(std::string& data, std::string_view key, std::string_view mixConstant);
// Toggles a file between plain and scrambled form, atomically under an
// exclusive lock.  Nothing happens when the file cannot be opened.
void ScrambleFile(std::string_view name, std::string_view key);

// The plain content of a scrambled file, read under a shared lock; the
// file on disk is not touched.  Nothing when the file is missing.
std::optional<std::string> ReadScrambled(std::string_view name, std::string_view key);
// Its lines (split at CR LF; a last line without CR LF counts).
std::optional<std::vector<std::string>> ReadScrambledLines(std::string_view name, std::string_view key);
// Appends one line (CR LF added) to a scrambled file, creating it when
// missing: exclusive lock, unscramble, add, scramble, atomic replace.
bool AppendScrambledLine(std::string_view name, std::string_view line, std::string_view key);
// Writes a scrambled file anew from plain content.
bool WriteScrambled(std::string_view name, std::string_view plain, std::string_view key);

}  // namespace services
