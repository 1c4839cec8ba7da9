#include "toolkit/fastfile.h"

#include <new>

#include "services/errors.h"
#include "services/files.h"

namespace toolkit {

namespace {

// The program's one block.  It holds the file's bytes, rounded up to an
// even length with a 0 byte, as the reader allocates it in 16-bit words.
struct Block {
  std::string bytes;
  bool loaded = false;
  int lastLineCount = 0;
};
Block g_block;

FastFileLimits g_limits = {std::int64_t{64} << 20, std::int64_t{256} << 20};

}  // namespace

FastFileLimits GetFastFileLimits() { return g_limits; }
void SetFastFileLimits(FastFileLimits limits) { g_limits = limits; }

int FastFileLoad(std::string_view name) {
  // Sharing "deny read", as the reader opens its files.
  int handle = services::OpenFile(name, 0, 3);
  if (handle < 0) return g_block.lastLineCount;  // the code of the open stays set

  std::int64_t size = services::FileLength(handle);
  int kept = services::LastErrorCode();
  std::string bytes;
  if (kept == 0 && size > 0) {
    std::int64_t words = (size + 1) / 2;
    if (size > g_limits.textSpace - kFastFileReserve) {
      kept = services::kOutOfStringSpace;
    } else if (2 * words > g_limits.freeMemory - kFastFileReserve) {
      kept = services::kOutOfMemory;
    } else {
      try {
        bytes.assign(static_cast<std::size_t>(2 * words), '\0');
      } catch (const std::bad_alloc&) {
        kept = services::kOutOfMemory;
      }
      if (kept == 0) {
        services::ReadBlock(handle, bytes.data(), static_cast<std::int32_t>(size));
        kept = services::LastErrorCode();
      }
    }
  }

  services::CloseFile(handle);
  if (services::LastError()) return g_block.lastLineCount;
  services::SetErrorCode(kept);
  if (kept != 0) return g_block.lastLineCount;

  // An empty file is an empty block of no lines, not the previous result.
  g_block.bytes = std::move(bytes);
  g_block.loaded = true;
  g_block.lastLineCount = CountLines(g_block.bytes);
  return g_block.lastLineCount;
}

void FastFileLines(std::vector<std::string>& lines) {
  if (!g_block.loaded) {
    services::SetErrorCode(0);
    return;
  }
  STRREST(lines, g_block.bytes);
  g_block.bytes = std::string();
  g_block.loaded = false;
}

}  // namespace toolkit
