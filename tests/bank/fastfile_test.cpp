/*
 * Checks the splitting of text blocks into lines and the two-step load of a file into a string
 * array. FastFileLoad reads the file and returns its line count, the caller sizes an array to that
 * count, and FastFileLines fills it and gives up the block. Failures show in the shared error code
 * of the services, not in an exception, so the tests read that code straight after a call.
 */
#include <gtest/gtest.h>

#include "bank_fixture.h"
#include "services/errors.h"
#include "toolkit/fastfile.h"

namespace {

using namespace toolkit;
using Lines = std::vector<std::string>;

TEST(Strrest, LinesOfTheEffectiveText) {
  struct Case {
    std::string block;
    Lines lines;
  } cases[] = {
      {"a\r\nbb\r\n", {"a", "bb"}},
      {"a\r\nbb", {"a", "bb"}},
      {"a\r\nbb\r\n\x1a", {"a", "bb"}},
      {std::string("a\r\nbb\r\n\x1a\0", 8), {"a", "bb"}},  // the fill byte of an odd length
      {std::string("a\r\nb\0\0\0", 7), {"a", "b"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rbc", {"a", "c"}},  // the byte after a CR is always skipped
      {"a\x1a\x1a", {"a\x1a"}},  // only one Ctrl-Z goes
  };
  // The count and the split are checked against the same expectation, because callers size the
  // array by the count before they fill it.
  for (const Case& c : cases) {
    EXPECT_EQ(SplitBlockLines(c.block), c.lines) << testing::PrintToString(c.block);
    EXPECT_EQ(CountLines(c.block), static_cast<int>(c.lines.size())) << testing::PrintToString(c.block);
  }
}

TEST(Strrest, ATooSmallArrayIsLeftUnchanged) {
  Lines one = {"keep"};
  services::SetErrorCode(0);
  STRREST(one, "a\r\nbb\r\n");
  EXPECT_EQ(services::LastErrorCode(), services::kInsufficientElements);
  EXPECT_EQ(one, Lines{"keep"});

  Lines three = {"x", "y", "z"};
  // The code still holds the error of the call before, so the 0 expected next proves that a
  // successful call clears it. Elements past the last line, here "z", keep their text.
  STRREST(three, "a\r\nbb\r\n");
  EXPECT_EQ(services::LastErrorCode(), 0);
  EXPECT_EQ(three, (Lines{"a", "bb", "z"}));
}

class FastFile : public InProgramDir {
 protected:
  // The limits are shared by the whole program, so they go back before the next test, which would
  // otherwise inherit the tight ones.
  void TearDown() override {
    SetFastFileLimits(saved_);
    InProgramDir::TearDown();
  }
  FastFileLimits saved_ = GetFastFileLimits();
};

TEST_F(FastFile, LoadCountsAndLinesFillTheArray) {
  dir_.Write("VERZ.DAX", "Ohm\r\nStrom\r\nSpannungs");  // 21 bytes, no final line end
  int n = FastFileLoad("verz.dax");
  EXPECT_EQ(services::LastErrorCode(), 0);
  ASSERT_EQ(n, 3);
  Lines lines(static_cast<std::size_t>(n));
  FastFileLines(lines);
  EXPECT_EQ(services::LastErrorCode(), 0);
  EXPECT_EQ(lines, (Lines{"Ohm", "Strom", "Spannungs"}));
  // The block is released: a second call copies nothing.
  Lines again = {"unchanged"};
  FastFileLines(again);
  EXPECT_EQ(again, Lines{"unchanged"});
}

TEST_F(FastFile, AFailedSplitReleasesTheBlock) {
  dir_.Write("A.TXT", "a\r\nbb\r\n");
  ASSERT_EQ(FastFileLoad("A.TXT"), 2);
  Lines one = {"keep"};
  FastFileLines(one);
  EXPECT_EQ(services::LastErrorCode(), 100);
  EXPECT_EQ(one, Lines{"keep"});
  Lines two(2);
  FastFileLines(two);  // nothing left to copy
  EXPECT_EQ(two, Lines(2));
}

TEST_F(FastFile, ErrorsKeepThePreviousCount) {
  dir_.Write("A.TXT", "1\r\n2\r\n3\r\n");
  ASSERT_EQ(FastFileLoad("A.TXT"), 3);
  EXPECT_EQ(FastFileLoad("FEHLT.TXT"), 3);
  EXPECT_EQ(services::LastErrorCode(), services::kFileNotFound);

  dir_.Write("B.TXT", std::string(3000, 'x'));
  // Only the first limit is too small for 3000 bytes; the second is 2^30, so the error can come
  // from the first alone. The count of 3 from A.TXT is returned again.
  SetFastFileLimits({2000 + kFastFileReserve, std::int64_t{1} << 30});
  EXPECT_EQ(FastFileLoad("B.TXT"), 3);
  EXPECT_EQ(services::LastErrorCode(), services::kOutOfStringSpace);
  // 3001 bytes round up to a block of 3002.
  dir_.Write("C.TXT", std::string(3001, 'x'));
  SetFastFileLimits({std::int64_t{1} << 30, 3001 + kFastFileReserve});
  EXPECT_EQ(FastFileLoad("C.TXT"), 3);
  EXPECT_EQ(services::LastErrorCode(), services::kOutOfMemory);
  SetFastFileLimits({std::int64_t{1} << 30, 3002 + kFastFileReserve});
  EXPECT_EQ(FastFileLoad("C.TXT"), 1);
  EXPECT_EQ(services::LastErrorCode(), 0);
}

TEST_F(FastFile, AnEmptyFileHasNoLines) {
  dir_.Write("A.TXT", "1\r\n2\r\n");
  ASSERT_EQ(FastFileLoad("A.TXT"), 2);
  dir_.Write("E.TXT", "");
  // An empty file is a successful load: the count becomes 0, whereas a failed load would have
  // returned the 2 of A.TXT.
  EXPECT_EQ(FastFileLoad("E.TXT"), 0);
  EXPECT_EQ(services::LastErrorCode(), 0);
  Lines none = {"keep"};
  FastFileLines(none);
  EXPECT_EQ(none, Lines{"keep"});
}

}  // namespace
