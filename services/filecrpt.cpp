#include "services/filecrpt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "services/errors.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/tempfile.h"

namespace services {

namespace {

// Files are read and rewritten a chunk at a time, whatever their size.
constexpr std::size_t kChunk = 1 << 16;

// a[i] ^= b[i], eight bytes at a time.
void XorRun(char* a, const char* b, std::size_t n) {
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a + j, 8);
    std::memcpy(&y, b + j, 8);
    x ^= y;
    std::memcpy(a + j, &x, 8);
  }
  for (; j < n; ++j) a[j] ^= b[j];
}

// Reads up to count bytes at offset; how many arrived, or -1.
long ReadAt(int fd, char* buffer, std::size_t count, off_t offset) {
  std::size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(fd, buffer + got, count - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace

void XorWithKey(std::string& data, std::string_view key) {
  if (data.empty() || key.empty()) return;
  const std::size_t k = key.size();
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % k];
}

std::string KeyStream(std::size_t length, std::string_view key, std::string_view mixConstant) {
  if (key.empty()) return {};
  std::string effective(key);
  XorWithKey(effective, mixConstant);
  const std::size_t k = effective.size();
  std::size_t block = length < 4096 ? length : 4096;
  block -= length % k;
  if (block == 0) block = length;
  std::string stream(block, '\0');
  for (std::size_t j = 0; j < block; ++j) stream[j] = effective[j % k];
  return stream;
}

void ApplyKeyStream(std::string_view stream, std::size_t offset, char* data, std::size_t count) {
  if (stream.empty()) return;
  std::size_t j = offset % stream.size();
  while (count > 0) {
    const std::size_t run = std::min(count, stream.size() - j);
    XorRun(data, stream.data() + j, run);
    data += run;
    count -= run;
    j = 0;
  }
}

void ScrambleBytes(std::string& data, std::string_view key, std::string_view mixConstant) {
  ApplyKeyStream(KeyStream(data.size(), key, mixConstant), 0, data.data(), data.size());
}

void ScrambleBytes(std::string& data, std::string_view key) {
  ScrambleBytes(data, key, GetSettings().mixConstant);
}

namespace {

// Writes the file held by lock anew through a temporary file, one chunk at
// a time: each byte of the old content unscrambled with the old key stream
// and scrambled with the stream of the new length, then the plain tail
// scrambled behind it.  The lock is held by the caller for this one pass.
bool RewriteScrambled(const FileLock& lock, std::string_view plainTail, std::string_view key, bool toggle) {
  struct stat st;
  if (::fstat(lock.Fd(), &st) != 0) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  const std::size_t oldLength = static_cast<std::size_t>(st.st_size);
  const std::size_t newLength = oldLength + plainTail.size();
  const std::string& mix = GetSettings().mixConstant;
  const std::string oldStream = toggle ? std::string() : KeyStream(oldLength, key, mix);
  const std::string newStream = KeyStream(newLength, key, mix);
  TempFile temp;
  if (!temp.Create(lock.Path())) return false;
  std::string buffer(kChunk, '\0');
  for (std::size_t offset = 0; offset < oldLength;) {
    const long n = ReadAt(lock.Fd(), buffer.data(), std::min(kChunk, oldLength - offset), static_cast<off_t>(offset));
    if (n <= 0) {
      SetErrorCode(kDeviceIoError);
      return false;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    ApplyKeyStream(oldStream, offset, buffer.data(), got);
    ApplyKeyStream(newStream, offset, buffer.data(), got);
    if (!WriteAll(temp.Fd(), std::string_view(buffer.data(), got))) {
      SetErrorCode(CodeFromErrno(errno));
      return false;
    }
    offset += got;
  }
  std::string tail(plainTail);
  ApplyKeyStream(newStream, oldLength, tail.data(), tail.size());
  if (!WriteAll(temp.Fd(), tail)) {
    SetErrorCode(CodeFromErrno(errno));
    return false;
  }
  return temp.Commit();
}

}  // namespace

void ScrambleFile(std::string_view name, std::string_view key) {
  if (key.empty()) return;
  FileLock lock(name, FileLock::kExclusive, false);
  if (!lock.Held()) return;
  RewriteScrambled(lock, {}, key, true);
}

ScrambledSnapshot::~ScrambledSnapshot() {
  if (fd_ >= 0) ::close(fd_);
}

bool ScrambledSnapshot::Open(std::string_view name, std::string_view key) {
  // Writers never change a scrambled file in place: they rename a new one
  // over it, under the exclusive lock.  A descriptor of its own, opened
  // while the shared lock keeps them out, is therefore a snapshot that stays
  // whole after the lock is given back, and a learner paging through a long
  // list keeps no session end waiting.
  FileLock lock(name, FileLock::kShared, false);
  if (!lock.Held()) return false;
  const int fd = ::open(lock.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st, locked;
  if (fd < 0 || ::fstat(fd, &st) != 0 || ::fstat(lock.Fd(), &locked) != 0 || st.st_ino != locked.st_ino ||
      st.st_dev != locked.st_dev) {
    if (fd >= 0) ::close(fd);
    SetErrorCode(kDeviceIoError);
    return false;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  length_ = static_cast<std::size_t>(st.st_size);
  stream_ = KeyStream(length_, key, GetSettings().mixConstant);
  return true;
}

long ScrambledSnapshot::Read(std::size_t offset, char* data, std::size_t count) const {
  if (offset >= length_) return 0;
  const long n = ReadAt(fd_, data, std::min(count, length_ - offset), static_cast<off_t>(offset));
  if (n < 0) return -1;
  ApplyKeyStream(stream_, offset, data, static_cast<std::size_t>(n));
  return n;
}

bool ForEachScrambledChunk(std::string_view name, std::string_view key,
                           const std::function<bool(std::string_view)>& visit) {
  ScrambledSnapshot file;
  if (!file.Open(name, key)) return false;
  const std::size_t length = file.Length();
  std::string buffer(std::min(kChunk, std::max<std::size_t>(length, 1)), '\0');
  for (std::size_t offset = 0; offset < length;) {
    const long n = file.Read(offset, buffer.data(), buffer.size());
    if (n <= 0) {
      SetErrorCode(kDeviceIoError);
      return false;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    offset += got;
    if (!visit(std::string_view(buffer.data(), got))) break;
  }
  return true;
}

bool ForEachScrambledLineIn(const ScrambledSnapshot& file, std::size_t from, std::size_t to,
                            const std::function<bool(std::string_view)>& visit) {
  const std::size_t length = file.Length();
  to = std::min(to, length);
  if (from >= to) return true;
  // Inside a line that began before the stretch: its rest is not ours.
  bool skipping = false;
  if (from > 0) {
    char before;
    if (file.Read(from - 1, &before, 1) != 1) return false;
    skipping = before != '\n';
  }
  // The start of a line that goes on in the next chunk.  A line longer than
  // a chunk keeps only its first chunk's worth: no file, however made, needs
  // more memory than that.
  std::string carry;
  auto give = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return visit(line);
  };
  std::string buffer(std::min(kChunk, length - from), '\0');
  for (std::size_t offset = from; offset < length;) {
    // Past the stretch only to end the line begun in it.
    if (offset >= to && (skipping || carry.empty())) return true;
    const long n = file.Read(offset, buffer.data(), buffer.size());
    if (n <= 0) return false;
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    std::size_t pos = 0;
    if (skipping) {
      const std::size_t nl = chunk.find('\n');
      skipping = nl == std::string_view::npos;
      pos = skipping ? chunk.size() : nl + 1;
    }
    while (pos < chunk.size()) {
      if (carry.empty() && offset + pos >= to) return true;
      const std::size_t nl = chunk.find('\n', pos);
      if (nl == std::string_view::npos) {
        carry.append(chunk.substr(pos, kChunk - std::min(kChunk, carry.size())));
        break;
      }
      const std::string_view piece = chunk.substr(pos, nl - pos);
      pos = nl + 1;
      if (carry.empty()) {
        if (!give(piece)) return true;
        continue;
      }
      carry.append(piece.substr(0, kChunk - std::min(kChunk, carry.size())));
      const bool more = give(carry);
      carry.clear();
      if (!more) return true;
    }
    offset += chunk.size();
  }
  if (!carry.empty()) give(carry);
  return true;
}

bool ForEachScrambledLine(std::string_view name, std::string_view key,
                          const std::function<bool(std::string_view)>& visit) {
  ScrambledSnapshot file;
  if (!file.Open(name, key)) return false;
  if (ForEachScrambledLineIn(file, 0, file.Length(), visit)) return true;
  SetErrorCode(kDeviceIoError);
  return false;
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
  std::string tail(line);
  tail.append("\r\n");
  return RewriteScrambled(lock, tail, key, false);
}

bool WriteScrambled(std::string_view name, std::string_view plain, std::string_view key) {
  FileLock lock(name, FileLock::kExclusive, true);
  if (!lock.Held()) return false;
  std::string data(plain);
  ScrambleBytes(data, key);
  return ReplaceFile(name, data);
}

}  // namespace services
