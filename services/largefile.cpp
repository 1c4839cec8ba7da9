/*
 * Reads a file whole into an anonymous memory mapping aligned to 2 MB and hands it over in a
 * move-only owner. ReadLargeFile sizes the mapping from fstat, reads until the end and doubles the
 * mapping whenever it is full. Reserve carries the bytes over into each new mapping, and Release
 * unmaps the old one.
 */
#include "services/largefile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "services/errors.h"
#include "services/files.h"

namespace services {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

FileBytes::~FileBytes() { Release(); }

// The source is left empty, so its destructor unmaps nothing and the mapping keeps a single owner.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void FileBytes::Release() {
  if (data_) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

// Memory for capacity bytes (whole huge pages, aligned to one, so that the
// kernel can back it with them); the bytes held so far move along.
bool FileBytes::Reserve(std::size_t capacity) {
  capacity = RoundUp(capacity, kHugePage);
  // mmap aligns only to ordinary pages, so one huge page more is mapped and the surplus cut off at
  // both ends. For 25 MB plus one byte, capacity is 26 MB and mapped 28 MB; a start 0.5 MB past a
  // boundary loses 1.5 MB in front and 0.5 MB behind.
  const std::size_t mapped = capacity + kHugePage;
  void* at = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) return false;
  char* start = static_cast<char*>(at);
  char* aligned = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::uintptr_t>(start), kHugePage));
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  if (char* end = aligned + capacity; end < start + mapped) ::munmap(end, static_cast<std::size_t>(start + mapped - end));
  ::madvise(aligned, capacity, MADV_HUGEPAGE);
  if (size_) std::memcpy(aligned, data_, size_);
  // Release sets size_ to 0, so the size is kept here; the copy above must also come before the
  // old mapping goes.
  const std::size_t size = size_;
  Release();
  data_ = aligned;
  size_ = size;
  capacity_ = capacity;
  return true;
}

std::optional<FileBytes> ReadLargeFile(std::string_view name) {
  const int fd = OpenForReading(name);
  if (fd < 0) return std::nullopt;
  FileBytes bytes;
  struct stat st;
  // One byte more than the file holds, so that its end is seen without
  // growing the memory.
  bool ok = ::fstat(fd, &st) == 0 && bytes.Reserve(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
  while (ok) {
    if (bytes.size_ == bytes.capacity_ && !bytes.Reserve(bytes.capacity_ * 2)) {
      ok = false;
      break;
    }
    const ssize_t n = ::read(fd, bytes.data_ + bytes.size_, bytes.capacity_ - bytes.size_);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    bytes.size_ += static_cast<std::size_t>(n);
  }
  // Recorded before close, which may change errno.
  if (!ok) SetErrorCode(CodeFromErrno(errno));
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace services
