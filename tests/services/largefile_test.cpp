/*
 * Writes files of known bytes and checks that ReadLargeFile returns them whole, reports a missing
 * one through LastErrorCode, and hands over its memory when moved.
 */
#include "services/largefile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "services/errors.h"
#include "support.h"

namespace {

using namespace services;

using LargeFiles = testsupport::InProgramDir;

// Bytes that differ from place to place, so a byte out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The second term breaks the period of 256: byte 0 is 0 but byte 4096 is 1, so a block shifted
  // by 4096 bytes is noticed.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) % 256);
  return bytes;
}

TEST_F(LargeFiles, AreReadWholeAtEverySizeAroundTheirMemoryUnits) {
  constexpr std::size_t kUnit = std::size_t{2} << 20;
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kUnit - 1, kUnit, kUnit + 1,
                           5 * kUnit + 12345}) {
    const std::string bytes = Pattern(size);
    dir_.Write("FRAGEN.DAX", bytes);
    std::optional<FileBytes> read = ReadLargeFile("fragen.dax");
    ASSERT_TRUE(read.has_value()) << size;
    EXPECT_EQ(LastErrorCode(), 0) << size;
    EXPECT_TRUE(read->View() == bytes) << size;
  }
}

TEST_F(LargeFiles, AMissingFileGivesNothingAndFileNotFound) {
  EXPECT_FALSE(ReadLargeFile("NIX.DAX").has_value());
  EXPECT_EQ(LastErrorCode(), kFileNotFound);
}

TEST_F(LargeFiles, TheBytesMoveWithTheirOwner) {
  dir_.Write("HELP.DAX", Pattern(3000));
  FileBytes first = std::move(*ReadLargeFile("HELP.DAX"));
  FileBytes second;
  // Covers move assignment, after the move construction above. The old owner must end up empty, so
  // that the bytes have one owner only.
  second = std::move(first);
  EXPECT_TRUE(first.View().empty());
  EXPECT_TRUE(second.View() == Pattern(3000));
}

}  // namespace
