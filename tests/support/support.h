// Helpers for whole-program tests: a temporary program directory with a
// small fixture installation, and runs of a program in scripted mode whose
// screens are read back from the screen file.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// build/bin, where the programs are.
std::string BinDir();

// A temporary directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void Remove(const std::string& name) const;

 private:
  std::string path_;
};

// The bytes of the file at path; empty when it cannot be read.
std::string ReadPath(const std::string& path);

// True when the file system of dir ignores setuid and setgid bits.
bool NoSetIdPrograms(const TempDir& dir);
// Other accounts by number, without entries in the account database: a
// launcher for RunScripted that runs a program as user and group uid with
// the supplementary groups given (none when empty).  Needs root and setpriv;
// CanActAsOtherAccounts says whether that works here.
std::vector<std::string> AsAccount(unsigned uid, const std::string& groups = "");
bool CanActAsOtherAccounts();

// Runs each test of a fixture inside a fresh temporary program directory,
// as the programs open every file by its bare name in the current one.
class InProgramDir : public testing::Test {
 protected:
  void SetUp() override {
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.Path());
  }
  void TearDown() override { std::filesystem::current_path(old_); }
  TempDir dir_;
  std::filesystem::path old_;
};

// A question of the fixture bank (CP437 texts).
struct FixtureQuestion {
  std::vector<std::string> lines;  // up to 18 text lines
  int questionLines = 1;
  int answerLength = 1;
  int highestChoice = 3;
  std::string solution = "1";
  std::string points;  // blank means 1
  std::vector<std::string> help;  // up to 15 lines
};

// One 1439-byte FRAGEN.DAX record and one 975-byte HELP.DAX record.
std::string QuestionRecordBytes(const FixtureQuestion& q);
std::string HelpRecordBytes(const FixtureQuestion& q);
// A screen image file: header 253 and 2000 cells of one character/attribute.
std::string ScreenImageBytes(char ch, unsigned char attr);

// The small installation every whole-program test starts from: 20 choice
// questions in two topics (1-10, 11-20), ANZFRAGN.DAX, THMFRAG.DAX,
// SATZ.DAX, PRINTER.DAX, bild.scr, auswert.Scr, ANALYSE.SCR, FIKAT.CHR.
void WriteFixtureInstallation(const TempDir& dir);

// The question numbers of one STICHWT.DAX record (84 bytes): count (the
// number of questions when -1) and the numbers, 4 characters each.
std::string KeywordRecordBytes(const std::vector<int>& questions, int count = -1);
// Adds the files of keyword learning, the prepared exam, the pictures and
// the information texts to a fixture installation:
//   VERZ.DAX / STICHWT.DAX  "Ohmsches Gesetz" 5, 9, 2 (a fourth number 11
//                           stored beyond the count), "Widerstand" 17, 4,
//                           "Leer" (count 0), "Einzeln" 6
//   KLAUSUR.NUR             17, 3, 8
//   GRAFIK.DAX              "schaltbild1", "motor"
//   INFO.TXT                two lines of text
void WriteSessionFixture(const TempDir& dir);

// One screen of the screen file.
struct ScreenShot {
  std::vector<std::u32string> text;  // 25 rows of 80 characters
  std::vector<std::string> attrs;    // 25 rows of 160 hex digits
  // Characters count, rows and columns from 1; text comes back as UTF-8.
  std::string Text(int row, int col, int count) const;
  std::string Row(int row) const { return Text(row, 1, 80); }
  int Attr(int row, int col) const;
  // True when the UTF-8 text appears anywhere on the screen.
  bool Contains(const std::string& utf8) const;
};
std::vector<ScreenShot> ParseScreenFile(const std::string& text);

struct RunResult {
  int status = -1;
  std::vector<ScreenShot> screens;  // snapshots, then the final screen
  std::string errorOutput;
  const ScreenShot& Final() const { return screens.back(); }
};

// The trainer starts the title picture first (`savga titel`); the viewer
// waits for a key, so the first key of every trainer script ends the title
// picture (the fixture has no TITEL.PCX: the viewer shows its missing-file
// message).  TitleKey() is that first line, or nothing while no viewer is
// built next to the trainer.
std::string TitleKey();

// A copy of the program (a name in build/bin) in a folder of its own inside
// dir (skipped by directory listings of dir, its name begins with a dot):
// the programs it looks for beside itself are not there, so it finds those
// that a test puts into dir, the installation.  Returns its path.
std::string ProgramCopy(const TempDir& dir, const std::string& program);

// Runs program (a name in build/bin, or a path) in dir with the key script,
// the fixed clock and extra environment variables; no terminal is used.
// A launcher (for example setpriv and its options) is put in front of the
// program's path.
RunResult RunScripted(const std::string& program, const TempDir& dir, const std::string& keys,
                      const std::string& time = "22.12.2026 09:00:00",
                      const std::map<std::string, std::string>& env = {},
                      const std::vector<std::string>& launcher = {});

}  // namespace testsupport
