#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"

namespace {

using namespace services;

// The block rule written out a second way: walk the file byte by byte and
// count the position inside the current block.
std::string ReferenceScramble(std::string data, const std::string& key, const std::string& mix) {
  std::string k = key;
  for (std::size_t i = 0; i < k.size(); ++i) k[i] = static_cast<char>(k[i] ^ mix[i % mix.size()]);
  long length = static_cast<long>(data.size());
  long block = (length < 4096 ? length : 4096) - length % static_cast<long>(k.size());
  if (block == 0) block = length;
  long inBlock = 0;
  for (long i = 0; i < length; ++i) {
    data[static_cast<std::size_t>(i)] ^= k[static_cast<std::size_t>(inBlock % static_cast<long>(k.size()))];
    if (++inBlock == block) inBlock = 0;
  }
  return data;
}

std::string Pattern(std::size_t n) {
  std::string s(n, 0);
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 251);
  return s;
}

TEST(Scrambler, MatchesTheBlockRuleForEveryLength) {
  const Settings d;
  for (std::size_t n = 0; n <= 9000; ++n) {
    std::string plain = Pattern(n), s = plain;
    ScrambleBytes(s, d.scrambleKey, d.mixConstant);
    ASSERT_EQ(s, ReferenceScramble(plain, d.scrambleKey, d.mixConstant)) << "length " << n;
    ScrambleBytes(s, d.scrambleKey, d.mixConstant);
    ASSERT_EQ(s, plain) << "length " << n;
  }
}

TEST(Scrambler, WorkedExamples) {
  const Settings d;
  std::string k = d.scrambleKey;
  XorWithKey(k, d.mixConstant);
  // L = 20, k = 6: B = 18, bytes 18 and 19 start again with K[0], K[1].
  std::string z(20, 0);
  ScrambleBytes(z, d.scrambleKey, d.mixConstant);
  EXPECT_EQ(z.substr(0, 6), k);
  EXPECT_EQ(z.substr(12, 6), k);
  EXPECT_EQ(z.substr(18, 2), k.substr(0, 2));
  // L = 5000: B = 4094; the second block starts with K[0].
  std::string big(5000, 0);
  ScrambleBytes(big, d.scrambleKey, d.mixConstant);
  EXPECT_EQ(big[4094], k[0]);
  EXPECT_EQ(big[4093], k[4093 % 6]);
  // L = 5: one block of five bytes.
  std::string five(5, 0);
  ScrambleBytes(five, d.scrambleKey, d.mixConstant);
  EXPECT_EQ(five, k.substr(0, 5));
}

class ScrambledFiles : public testsupport::InProgramDir {
 protected:
  const std::string key_ = Settings{}.scrambleKey;
};

TEST_F(ScrambledFiles, ToggleTwiceGivesTheSameBytesAndEmptyStaysEmpty) {
  dir_.Write("MASTER.DAX", "Zeile 1\r\nZeile 2\r\n");
  ScrambleFile("master.dax", key_);
  EXPECT_NE(dir_.Read("MASTER.DAX"), "Zeile 1\r\nZeile 2\r\n");
  ScrambleFile("master.dax", key_);
  EXPECT_EQ(dir_.Read("MASTER.DAX"), "Zeile 1\r\nZeile 2\r\n");
  dir_.Write("EMPTY.DAX", "");
  ScrambleFile("empty.dax", key_);
  EXPECT_EQ(dir_.Read("EMPTY.DAX"), "");
  ScrambleFile("missing.dax", key_);  // nothing happens
  EXPECT_FALSE(dir_.Exists("MISSING.DAX"));
}

TEST_F(ScrambledFiles, AppendAndReadNeverLeaveThePlainFormOnDisk) {
  ASSERT_TRUE(AppendScrambledLine("USERSN.DAX", "Hans          geheim", key_));
  ASSERT_TRUE(AppendScrambledLine("usersn.dax", "Eva           x", key_));
  std::string disk = dir_.Read("USERSN.DAX");
  EXPECT_EQ(disk.find("Hans"), std::string::npos);
  std::string plain = disk;
  ScrambleBytes(plain, key_);
  EXPECT_EQ(plain, "Hans          geheim\r\nEva           x\r\n");
  auto lines = ReadScrambledLines("USERSN.DAX", key_);
  ASSERT_TRUE(lines);
  EXPECT_EQ(*lines, (std::vector<std::string>{"Hans          geheim", "Eva           x"}));
  EXPECT_EQ(dir_.Read("USERSN.DAX"), disk);
  EXPECT_FALSE(ReadScrambledLines("NIX.DAX", key_));
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 1);
}

TEST_F(ScrambledFiles, ConcurrentAppendsEachArriveWhole) {
  constexpr int kWriters = 10, kLines = 15;
  for (int w = 0; w < kWriters; ++w) {
    if (::fork() == 0) {
      for (int i = 0; i < kLines; ++i)
        AppendScrambledLine("MASTER.DAX", "Schreiber " + std::to_string(w) + " Zeile " + std::to_string(i), key_);
      ::_exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) ::wait(nullptr);
  auto lines = ReadScrambledLines("MASTER.DAX", key_);
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), static_cast<std::size_t>(kWriters * kLines));
  for (const auto& l : *lines) EXPECT_EQ(l.rfind("Schreiber ", 0), 0u) << l;
}

// Appending and toggling go through the file a chunk at a time; the bytes
// on disk are those of the whole content scrambled for its new length, for
// old lengths around the block and chunk sizes.
TEST_F(ScrambledFiles, ChunkedRewritesGiveTheBytesOfTheWholeContent) {
  const Settings d;
  for (std::size_t length : {0ul, 1ul, 4095ul, 4096ul, 4097ul, 65535ul, 65536ul, 65537ul, 200003ul}) {
    SCOPED_TRACE(length);
    std::string plain(length, '\0');
    for (std::size_t i = 0; i < length; ++i) plain[i] = static_cast<char>('A' + i * 7919 % 61);
    dir_.Write("MASTER.DAX", ReferenceScramble(plain, d.scrambleKey, d.mixConstant));
    ASSERT_TRUE(AppendScrambledLine("MASTER.DAX", "neue Zeile", key_));
    const std::string grown = plain + "neue Zeile\r\n";
    EXPECT_EQ(dir_.Read("MASTER.DAX"), ReferenceScramble(grown, d.scrambleKey, d.mixConstant));
    ScrambleFile("MASTER.DAX", key_);
    EXPECT_EQ(dir_.Read("MASTER.DAX"), grown);
  }
}

// Lines read chunk by chunk are the lines of the whole content, also where
// a line end falls between two chunks (CR in one, LF in the next) and for a
// last line without its end.
TEST_F(ScrambledFiles, LinesReadChunkByChunkAreTheWholeContentsLines) {
  const Settings d;
  std::string plain;
  for (int i = 0; plain.size() < 3 * 65536; ++i) plain += "Zeile " + std::to_string(i) + std::string(i % 97, '.') + "\r\n";
  for (const std::string& content : {plain, plain + "ohne Ende", std::string(65535, 'x') + "\r\nzwei\r\n",
                                     std::string(65536, 'y') + "\n", std::string()}) {
    dir_.Write("MASTER.DAX", ReferenceScramble(content, d.scrambleKey, d.mixConstant));
    std::vector<std::string> lines;
    ASSERT_TRUE(ForEachScrambledLine("MASTER.DAX", key_, [&](std::string_view line) {
      lines.emplace_back(line);
      return true;
    }));
    EXPECT_EQ(lines, SplitLines(content)) << content.size();
  }
  // The reader stops where the visitor says so, and a missing file is no
  // content but a failure.
  int seen = 0;
  dir_.Write("MASTER.DAX", ReferenceScramble(plain, d.scrambleKey, d.mixConstant));
  EXPECT_TRUE(ForEachScrambledLine("MASTER.DAX", key_, [&](std::string_view) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(ForEachScrambledLine("NIX.DAX", key_, [](std::string_view) { return true; }));
}

// Stretches of a file that meet give every line once, in order, whatever
// their cut: at a line start, inside a line, between CR and LF, inside a
// line longer than a chunk, at either end.
TEST_F(ScrambledFiles, StretchesThatMeetGiveEveryLineOnce) {
  const Settings d;
  const std::string longLine(70000, 'z');
  const std::string content = "eins\r\nzwei\r\n" + longLine + "\r\ndrei\r\n\r\nvier ohne Ende";
  dir_.Write("MASTER.DAX", ReferenceScramble(content, d.scrambleKey, d.mixConstant));
  std::vector<std::string> whole;
  ASSERT_TRUE(ForEachScrambledLine("MASTER.DAX", key_, [&](std::string_view line) {
    whole.emplace_back(line);
    return true;
  }));
  ASSERT_EQ(whole.size(), 6u);
  ScrambledSnapshot file;
  ASSERT_TRUE(file.Open("MASTER.DAX", key_));
  const std::size_t n = content.size();
  const std::vector<std::vector<std::size_t>> cuts = {
      {0, n},          {0, 6, n},           {0, 3, n},            {0, 5, n},  // in "eins", between CR and LF
      {0, 12, 30, n},  {0, 40000, 69990, n}, {0, 5, 6, 7, 70020, n},
      {0, n - 3, n},   {0, n - 20, n - 19, n - 18, n}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(::testing::PrintToString(cut));
    std::vector<std::string> lines;
    for (std::size_t k = 0; k + 1 < cut.size(); ++k)
      ASSERT_TRUE(ForEachScrambledLineIn(file, cut[k], cut[k + 1], [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
      }));
    EXPECT_EQ(lines, whole);
  }
  // A stretch inside one line gives nothing, and the visitor still stops
  // the reading.
  int seen = 0;
  EXPECT_TRUE(ForEachScrambledLineIn(file, 20, 60000, [&](std::string_view) { return ++seen < 0; }));
  EXPECT_EQ(seen, 0);
  EXPECT_TRUE(ForEachScrambledLineIn(file, 0, n, [&](std::string_view) { return ++seen < 2; }));
  EXPECT_EQ(seen, 2);
}

// A reader that takes its time (a learner paging through LISTE) keeps no
// writer waiting, and reads the log as it was when it began.
TEST_F(ScrambledFiles, ASlowReaderKeepsNoWriterWaiting) {
  std::string plain;
  for (int i = 0; i < 5000; ++i) plain += "Zeile " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(WriteScrambled("MASTER.DAX", plain, key_));
  int seen = 0;
  bool writerDone = false;
  ASSERT_TRUE(ForEachScrambledLine("MASTER.DAX", key_, [&](std::string_view) {
    if (++seen == 10) {
      pid_t pid = ::fork();
      if (pid == 0) ::_exit(AppendScrambledLine("MASTER.DAX", "neu", key_) ? 0 : 1);
      int status = -1;
      for (int i = 0; i < 200 && !writerDone; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) writerDone = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        else ::usleep(10000);
      }
      if (!writerDone) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    }
    return true;
  }));
  EXPECT_TRUE(writerDone) << "the writer waited for the reader";
  EXPECT_EQ(seen, 5000);
  auto lines = ReadScrambledLines("MASTER.DAX", key_);
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->size(), 5001u);
}

TEST(Settings, FileOverridesDefaults) {
  Settings s = ParseSettings("# Kommentar\nscramble_key = abc\nbell=no\nprinter = |lp\nunknown = 1\n");
  EXPECT_EQ(s.scrambleKey, "abc");
  EXPECT_EQ(s.mixConstant, "q4Vx&r");
  EXPECT_EQ(s.overviewPassword, "%%QJ");
  EXPECT_FALSE(s.bell);
  EXPECT_EQ(s.printer, "|lp");
}

TEST(Settings, PrinterTimeoutAndCharacterSet) {
  EXPECT_EQ(Settings{}.printerTimeout, 60);
  EXPECT_FALSE(Settings{}.printerUtf8.has_value());  // left to the kind of target
  struct Case {
    const char* value;
    double seconds;  // a value that is no positive number keeps the default
  } cases[] = {{"5", 5}, {"0.5", 0.5}, {"0", 60}, {"-3", 60}, {"x", 60}, {"5s", 60}, {"nan", 60}, {"", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseSettings(std::string("printer_timeout = ") + c.value + "\n").printerTimeout, c.seconds);
  }
  EXPECT_EQ(ParseSettings("printer_utf8 = yes\n").printerUtf8, std::optional<bool>(true));
  EXPECT_EQ(ParseSettings("printer_utf8 = no\n").printerUtf8, std::optional<bool>(false));
  EXPECT_FALSE(ParseSettings("printer_utf8 =\n").printerUtf8.has_value());
}

}  // namespace
