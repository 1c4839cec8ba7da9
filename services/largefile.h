// Reading a large file whole (a question bank, the exchange files of one).
// Tens of megabytes read into ordinary memory cost a page fault for every
// 4 kB page, more than the reading itself; this memory is asked for in huge
// pages where the system gives them on request, so 25 MB cost a few dozen
// faults.  Without huge pages it is ordinary memory.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

namespace services {

// The bytes of a file, owned.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(FileBytes&& other) noexcept;
  FileBytes& operator=(FileBytes&& other) noexcept;
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  std::string_view View() const { return {data_, size_}; }

 private:
  friend std::optional<FileBytes> ReadLargeFile(std::string_view name);
  bool Reserve(std::size_t capacity);
  void Release();
  char* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
};

// The whole file, as ReadWholeFile reads it: nothing when it is missing or
// unreadable (error code set).  A file that grows while it is read is read
// to its end.
std::optional<FileBytes> ReadLargeFile(std::string_view name);

}  // namespace services
