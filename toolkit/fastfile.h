// FASTFILE: reads a whole text file into one block in memory and hands its
// lines out in a second call, so that the caller can size its array from
// the line count first:
//
//   int n = toolkit::FastFileLoad("VERZ.DAX");
//   if (services::LastError()) ... ;            // 53, 7, 14, a read error
//   std::vector<std::string> lines(n);
//   toolkit::FastFileLines(lines);              // 100 if lines is too short
//
// Errors are reported through the remembered error code of services/errors.h:
// the code of a failed open (53 for a missing file), 14 "Out of string
// space" when the file is larger than the text space less a reserve of 1280
// bytes, 7 "Out of memory" when its block (the length rounded up to an even
// number of bytes) is larger than the free memory less 1280 bytes or cannot
// be allocated, the code of a failed read, and 100 from FastFileLines.
//
// There is one block per program; it lives from a successful load until
// FastFileLines takes its lines.  Line rules: toolkit/strrest.h.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/strrest.h"

namespace toolkit {

// Loads the file into the block and returns its number of lines.  On
// failure the error code is set and the result is the line count of the
// previous successful load (callers test LastError first).  A file of
// length 0 loads an empty block and gives 0 lines.
int FastFileLoad(std::string_view name);

// Fills lines with the block's lines as STRREST does and releases the
// block.  After a failed split (code 100) the block is released too, and
// lines is unchanged.  Without a loaded block nothing is copied.
void FastFileLines(std::vector<std::string>& lines);

// The memory the reader may use.  The defaults are generous for the small
// files of the suite; tests lower them to see codes 14 and 7.
struct FastFileLimits {
  std::int64_t textSpace;   // largest text the program may hold
  std::int64_t freeMemory;  // largest block that may be allocated
};
inline constexpr std::int64_t kFastFileReserve = 1280;
FastFileLimits GetFastFileLimits();
void SetFastFileLimits(FastFileLimits limits);

}  // namespace toolkit
