// Every kind of file a program of the suite creates takes the
// installation's access mode, whatever the umask of whoever runs it: in a
// class installation (setgid directory, writable for its group) data files
// 0660 and the directory's group, in a private one 0600.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support.h"
#include "tooltest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunScripted;
using testsupport::TempDir;

// Differs from root's own group 0, so a file that missed the directory's group is noticed.
constexpr gid_t kGroup = 47180;

// A program run and the files it must have made.
struct Step {
  const char* program;
  std::vector<std::string> arguments;  // command-line arguments, if any
  std::string keys;
  // Names as they are found in the directory: in capitals, even where the argument was given in
  // small letters, as papier.pdf becomes PAPIER.PDF.
  std::vector<const char*> made;
};

// The steps run in this order in one directory, so each finds the files that earlier ones left.
std::vector<Step> Steps() {
  const std::string exam = testsupport::TitleKey() +
                           "Enter\ntext Anna\nEnter\ntext pw\nEnter\ntext j\nRight\nEnter\nEnter\n"
                           "text 2\ntext j\ntext 2\ntext j\ntext 2\ntext j\ntext 1\ntext j\ntext 1\ntext j\n";
  return {
      {"sapi_5a", {}, exam, {"USERSN.DAX", "MASTER.DAX", "ANNA.FEH"}},
      {"klausur", {}, "Enter\ntext J\ntext J\nEsc\nEsc\n", {"KLAUSUR.NUR"}},
      {"klausur", {}, "F5\nEsc\n", {"KLAUSUR.TXT"}},
      {"klausur", {}, "F6\nEnter\nEnter\nEsc\n", {"KLAUSUR.PDF", "KLAUSUR-LOESUNG.PDF"}},
      {"klausur", {"--pdf", "papier.pdf", "--loesungen", "loesung.pdf"}, "", {"PAPIER.PDF", "LOESUNG.PDF"}},
      // The review's copy, left as the keys run out in the middle of it.
      {"klausur", {}, "F2\ntext J\n", {"KLSRCOPY.NUR"}},
      {"ascii", {}, "F1\nEnter\nEsc\n", {"THEMA1.ASC"}},
      {"wandler", {}, "Enter\nEnter\n", {"FRAGEN.ALT", "HELP.ALT"}},
      {"austausch", {"gift", "bank.gift"}, "", {"BANK.GIFT"}},
      {"austausch", {"ergebnisse", "noten.csv"}, "", {"NOTEN.CSV"}},
      {"konfig", {"--nach-cp437", "notiz.utf", "notiz.txt"}, "", {"NOTIZ.TXT"}},
  };
}

// One kind of installation: the directory's mode and group to set up, and the mode each new file
// must then have. The group is also the one expected of the new files.
struct Installation {
  const char* name;
  mode_t directory;
  gid_t group;
  mode_t files;
};

TEST(NewFiles, EveryKindTakesTheInstallationsModeWhateverTheUmask) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the installation a group";
  for (const Installation& inst : {Installation{"class", 02770, kGroup, 0660}, Installation{"private", 0700, 0, 0600}})
    for (const mode_t mask : {022, 077}) {
      SCOPED_TRACE(std::string(inst.name) + " umask " + (mask == 022 ? "022" : "077"));
      TempDir dir;
      tooltest::WriteToolInstallation(dir);
      // Removed because the steps must make these themselves. A copy left from the setup would
      // already have the right mode and group from the loop below, and the check would prove
      // nothing.
      for (const char* name : {"USERSN.DAX", "MASTER.DAX", "KLAUSUR.NUR", "FRAGEN.ALT", "HELP.ALT"}) dir.Remove(name);
      dir.Write("NOTIZ.UTF", "Übung für Grüße\n");
      ASSERT_EQ(::chown(dir.Path().c_str(), 0, inst.group), 0);
      ASSERT_EQ(::chmod(dir.Path().c_str(), inst.directory), 0);
      for (auto& e : fs::directory_iterator(dir.Path())) {
        if (e.is_directory()) continue;
        ASSERT_EQ(::chown(e.path().c_str(), 0, inst.group), 0);
        // The entry named konfig needs its execute permission, which the data files' mode would
        // take away.
        ASSERT_EQ(::chmod(e.path().c_str(), e.path().filename() == "konfig" ? 0750 : inst.files), 0);
      }
      // Set after the setup and before the programs start, since they inherit it.
      const mode_t before = ::umask(mask);
      for (const Step& step : Steps()) {
        std::vector<std::string> launcher;
        std::string program = step.program == std::string("ascii") ? testsupport::ProgramCopy(dir, "ascii")
                                                                    : testsupport::BinDir() + "/" + step.program;
        if (!step.arguments.empty()) {
          // Arguments go through a shell that receives the program's path as $0 and replaces
          // itself with it, as in exec "$0" gift bank.gift. They are joined without quoting, so
          // they must hold no blanks or shell characters.
          std::string command = "exec \"$0\"";
          for (const std::string& a : step.arguments) command += " " + a;
          launcher = {"/bin/sh", "-c", command};
        }
        const auto run = RunScripted(program, dir, step.keys, "22.12.2026 09:00:00", {}, launcher);
        for (const char* name : step.made) {
          struct stat st;
          // Reports the program's error output with the missing file, as the run's own status is
          // not checked.
          ASSERT_EQ(::lstat(dir.File(name).c_str(), &st), 0) << step.program << " made no " << name << "\n"
                                                              << run.errorOutput;
          // Compares all twelve mode bits, so a stray set-id or sticky bit fails as well.
          EXPECT_EQ(st.st_mode & 07777, inst.files) << name;
          EXPECT_EQ(st.st_gid, inst.group) << name;
        }
      }
      ::umask(before);
    }
}

}  // namespace
