/*
 * Checks the file services against a directory of their own: finding names, creating and listing
 * files, work with handles, and appends from several processes. Most failures are not thrown but
 * left in LastErrorCode, which describes the latest call, so each check of it has to follow
 * directly on the call it belongs to. Names and texts are passed in CP437, while the names on disk
 * are UTF-8.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"
#include "support.h"

namespace {

using namespace services;

using Files = testsupport::InProgramDir;

TEST_F(Files, NamesAreFoundWithoutRegardToCase) {
  dir_.Write("FRAGEN.DAX", "x");
  EXPECT_TRUE(FileExists("fragen.dax"));
  EXPECT_TRUE(FileExists("Fragen.Dax"));
  EXPECT_TRUE(FileExists("*.DAX"));
  EXPECT_TRUE(FileExists("fr?gen.*"));
  EXPECT_FALSE(FileExists("*.TXT"));
  EXPECT_EQ(LastErrorCode(), 0);
  std::filesystem::create_directory(dir_.File("TEXTE.TXT"));
  EXPECT_FALSE(FileExists("TEXTE.TXT"));  // a directory is no file
  EXPECT_FALSE(FileExists("*.TXT"));
  EXPECT_EQ(FileSizeByName("fragen.dax"), 1);
  EXPECT_EQ(FileSizeByName("nix.dax"), -1);
  // A name of 79 characters is refused as a name, unlike a well-formed name that is merely not
  // found.
  EXPECT_FALSE(FileExists(std::string(79, 'A')));
  EXPECT_EQ(LastErrorCode(), kBadFileName);
  // A missing file is no error; a path that leads nowhere is.
  for (const char* name : {"nix.dax", "*.NIX"}) {
    EXPECT_FALSE(FileExists(name)) << name;
    EXPECT_EQ(LastErrorCode(), 0) << name;
  }
  // The last name uses an existing file as a directory, which counts as a bad path too.
  for (const char* name : {"FEHLT/FRAGEN.DAX", "FEHLT/*.DAX", "FRAGEN.DAX/X"}) {
    EXPECT_FALSE(FileExists(name)) << name;
    EXPECT_EQ(LastErrorCode(), kPathNotFound) << name;
  }
}

TEST_F(Files, NewFilesGetUpperCaseUtf8Names) {
  ASSERT_TRUE(ReplaceFile("hansmüller.feh"_cp, " 17 \r\n"));
  EXPECT_TRUE(std::filesystem::exists(dir_.File("HANSMÜLLER.FEH")));
  // The other spelling must reach the file made above, so 3 follows 17 in a single file.
  ASSERT_TRUE(AppendToFile("HansMüller.feh"_cp, " 3 \r\n"));
  EXPECT_EQ(dir_.Read("HANSMÜLLER.FEH"), " 17 \r\n 3 \r\n");
  auto names = ListFiles("*.FEH");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "HANSMÜLLER.FEH"_cp);  // 14 characters: no padding needed
  dir_.Write("a.txt", "");
  names = ListFiles("*.txt");
  ASSERT_EQ(names.size(), 1u);
  // Shorter names are filled with spaces to 12 characters.
  EXPECT_EQ(names[0], "A.TXT       ");
  EXPECT_EQ(FileCount("*.*"), 2);
}

TEST_F(Files, HandleServicesReportThroughTheErrorCode) {
  dir_.Write("DATEN.DAT", std::string(40, 'x'));
  int h = OpenFile("daten.dat", 0, 4);
  ASSERT_GE(h, 5);
  EXPECT_EQ(FileLength(h), 40);
  std::string text(100, '-');
  // ReadInto asks for as many bytes as the string is long. Of 100 only 40 exist: they are
  // delivered, the rest of the string stays untouched, and the code reports the shortfall.
  ReadInto(h, text);
  EXPECT_EQ(LastErrorCode(), kInputPastEnd);
  EXPECT_EQ(text.substr(0, 40), std::string(40, 'x'));
  EXPECT_EQ(text[40], '-');
  std::string empty;
  ReadInto(h, empty);
  EXPECT_EQ(LastErrorCode(), kBufferTooSmall);
  SeekFile(h, 38);
  std::string two(2, ' ');
  ReadInto(h, two);
  EXPECT_EQ(LastErrorCode(), 0);
  CloseFile(h);
  EXPECT_EQ(LastErrorCode(), 0);
  CloseFile(3);
  EXPECT_EQ(LastErrorCode(), kBadFileNumber);
  // None of the three access modes creates a missing file.
  for (int access : {0, 1, 2}) {
    EXPECT_EQ(OpenFile("nix.dat", access, 0), -1) << access;
    EXPECT_EQ(LastErrorCode(), kFileNotFound) << access;
  }
  EXPECT_FALSE(dir_.Exists("NIX.DAT"));
  EXPECT_EQ(OpenFile("daten.dat", 3, 0), -1);
  EXPECT_EQ(LastErrorCode(), kInvalidParameter);
  h = OpenReadWrite("DATEN.DAT");
  WriteText(h, "AB");
  EXPECT_EQ(LastErrorCode(), 0);
  CloseFile(h);
  // Writing starts at the beginning and does not cut the file: the old bytes after AB remain.
  EXPECT_EQ(dir_.Read("DATEN.DAT").substr(0, 3), "ABx");
}

TEST_F(Files, ConcurrentAppendsAllArrive) {
  constexpr int kWriters = 12, kLines = 40;
  for (int w = 0; w < kWriters; ++w) {
    if (::fork() == 0) {
      for (int i = 0; i < kLines; ++i) AppendToFile("LOG.DAX", "w" + std::to_string(w) + "\r\n");
      ::_exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) ::wait(nullptr);
  std::string all = dir_.Read("LOG.DAX");
  EXPECT_EQ(static_cast<int>(std::count(all.begin(), all.end(), '\n')), kWriters * kLines);
}

}  // namespace
