#include "services/filecrpt.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "services/errors.h"
#include "services/files.h"
#include "services/settings.h"

namespace services {

void XorWithKey(std::string& data, std::string_view key) {
  if (data.empty() || key.empty()) return;
  const std::size_t k = key.size();
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % k];
}

void ScrambleBytes(std::string& data, std::string_view key, std::string_view mixConstant) {
  if (key.empty()) return;
  std::string effective(key);
  XorWithKey(effective, mixConstant);
  const std::size_t length = data.size();
  const std::size_t k = effective.size();
  std::size_t block = length < 4096 ? length : 4096;
  block -= length % k;
  if (block == 0) block = length;
  if (block == 0) return;
  // The key stream restarts at the start of every block: lay it out once
  // for a whole block and XOR block by block (a loop the compiler widens).
  std::string stream(block, '\0');
  for (std::size_t j = 0; j < block; ++j) stream[j] = effective[j % k];
  const char* keyStream = stream.data();
  for (std::size_t start = 0; start < length; start += block) {
    std::size_t n = start + block < length ? block : length - start;
    char* p = data.data() + start;
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, p + j, 8);
      std::memcpy(&b, keyStream + j, 8);
      a ^= b;
      std::memcpy(p + j, &a, 8);
    }
    for (; j < n; ++j) p[j] ^= keyStream[j];
  }
}

void ScrambleBytes(std::string& data, std::string_view key) {
  ScrambleBytes(data, key, GetSettings().mixConstant);
}

void ScrambleFile(std::string_view name, std::string_view key) {
  FileLock lock(name, FileLock::kExclusive, false);
  if (!lock.Held()) return;
  std::string data;
  if (!ReadAll(lock.Fd(), data)) return;
  ScrambleBytes(data, key);
  ReplaceFile(name, data);
}

std::optional<std::string> ReadScrambled(std::string_view name, std::string_view key) {
  FileLock lock(name, FileLock::kShared, false);
  if (!lock.Held()) return std::nullopt;
  std::string data;
  if (!ReadAll(lock.Fd(), data)) {
    SetErrorCode(kDeviceIoError);
    return std::nullopt;
  }
  ScrambleBytes(data, key);
  return data;
}

std::optional<std::vector<std::string>> ReadScrambledLines(std::string_view name, std::string_view key) {
  auto plain = ReadScrambled(name, key);
  if (!plain) return std::nullopt;
  return SplitLines(*plain);
}

bool AppendScrambledLine(std::string_view name, std::string_view line, std::string_view key) {
  FileLock lock(name, FileLock::kExclusive, true);
  if (!lock.Held()) return false;
  std::string data;
  if (!ReadAll(lock.Fd(), data)) return false;
  ScrambleBytes(data, key);
  data.append(line);
  data.append("\r\n");
  ScrambleBytes(data, key);
  return ReplaceFile(name, data);
}

bool WriteScrambled(std::string_view name, std::string_view plain, std::string_view key) {
  FileLock lock(name, FileLock::kExclusive, true);
  if (!lock.Held()) return false;
  std::string data(plain);
  ScrambleBytes(data, key);
  return ReplaceFile(name, data);
}

}  // namespace services
