// Whole programs in a program directory that other accounts can write to:
// links planted where the suite writes are never followed, a read-only
// file stays as it is for every replacing writer, and every program clears
// away the temporary files of writers that are gone when it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "services/files.h"
#include "services/tempfile.h"
#include "support.h"
#include "tooltest.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;
using testsupport::RunScripted;
using testsupport::TempDir;

// Log in as hans (registering him), GESAMTPRÜFUNG with the first size:
// wrong answers throughout, so the error file gets lines.
std::string ExamKeys() {
  return testsupport::TitleKey() +
         "Enter\ntext hans\nEnter\ntext pw\nEnter\ntext j\nRight\nEnter\nEnter\n"
         "text 3\ntext j\ntext 3\ntext j\ntext 3\ntext j\ntext 3\ntext j\ntext 3\ntext j\n";
}

void WriteExtract(const TempDir& dir, const std::string& stem, const std::vector<std::string>& tags) {
  dir.Write(stem + ".EXT", tooltest::QuestionFile(tags));
  dir.Write(stem + ".HLP", tooltest::HelpFile(tags));
}

// The tool installation with an exported bank (THEMA1.ASC …) for wandler,
// an extract for fueger and an exam for the composer.
void Install(const TempDir& dir) {
  tooltest::WriteToolInstallation(dir);
  ASSERT_EQ(RunScripted(testsupport::ProgramCopy(dir, "ascii"), dir, "F1\nEnter\nEsc\n").status, 0);
  dir.Remove("KONFIG.RAN");
  dir.Write("THEMEN.DAX", "2   1    ALGEBRA\r\n");
  WriteExtract(dir, "ALGEBRA", {"a1", "a2"});
  dir.Write("KLAUSUR.NUR", " 3 \r\n 4 \r\n 5 \r\n");
}

using testsupport::ReadPath;

// Every file below a directory with its content, links as their targets.
std::vector<std::pair<std::string, std::string>> Everything(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = e.path().lexically_relative(root);
    if (e.is_symlink())
      out.emplace_back(name, "-> " + fs::read_symlink(e.path()).string());
    else if (e.is_regular_file())
      out.emplace_back(name, ReadPath(e.path()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

struct LinkCase {
  const char* link;     // the name planted as a link
  const char* program;  // the writer
  std::string keys;
  bool readWhenThere = false;  // a link to a file is only read: nothing to name
};

std::vector<LinkCase> LinkCases() {
  const std::string exam = ExamKeys();
  const std::string link = "F1\nsnapshot\ntext x\nsnapshot\nEsc\n";
  return {
      {"HANS.FEH", "sapi_5a", exam},
      {"MASTER.DAX", "sapi_5a", exam},
      {"USERSN.DAX", "sapi_5a", exam},
      {"PRINTER.DAX", "sapi_5a", testsupport::TitleKey(), true},
      {"KLAUSUR.NUR", "klausur", "Enter\ntext J\nSpace\nEsc\nEsc\n"},
      {"KLSRCOPY.NUR", "klausur", "F2\ntext J\ntext J\ntext J\nSpace\nEsc\n"},
      {"KLAUSUR.TXT", "klausur", "F5\nSpace\nEsc\n"},
      {"THEMA1.ASC", "ascii", "F1\nEnter\nEsc\n"},
      {"WANDFRAG.NEU", "wandler", "Enter\nEnter\nSpace\n"},
      {"WANDHELP.NEU", "wandler", "Enter\nEnter\nSpace\n"},
      {"WANDTHEM.NEU", "wandler", "Enter\nEnter\nSpace\n"},
      {"WECHSEL.DAX", "wandler", "Enter\nEnter\nSpace\n"},
      {"FRAGEN.DAX", "wandler", "Enter\nEnter\nSpace\n"},
      {"HELP.DAX", "wandler", "Enter\nEnter\nSpace\n"},
      {"THEMEN.DAX", "wandler", "Enter\nEnter\nSpace\n"},
      {"FRAGEN.ALT", "wandler", "Enter\nEnter\nSpace\n"},
      {"HELP.ALT", "fueger", link},
      {"COPFRAGN.DAX", "fueger", link},
      {"COPHELP.DAX", "fueger", link},
      {"COPTHEMN.DAX", "fueger", link},
      {"WECHSEL.DAX", "fueger", link},
  };
}

// Each link twice: dangling, and pointing at a file of another directory.
// Nothing there changes or appears, and the link is named on the terminal.
TEST(PlantedLinks, NoProgramWritesThroughThem) {
  for (const LinkCase& c : LinkCases()) {
    for (bool dangling : {true, false}) {
      const std::string what = std::string(c.program) + " " + c.link + (dangling ? " (dangling)" : "");
      TempDir dir, outside;
      Install(dir);
      outside.Write("fremd.dat", "fremde Daten\r\n");
      const std::string target = outside.File(dangling ? "neu.dat" : "fremd.dat");
      dir.Remove(c.link);
      ASSERT_EQ(::symlink(target.c_str(), dir.File(c.link).c_str()), 0) << what;
      const auto before = Everything(outside.Path());

      RunResult r = RunScripted(testsupport::ProgramCopy(dir, c.program), dir, c.keys);
      EXPECT_TRUE(Everything(outside.Path()) == before) << what << ": the outside directory changed";
      if (!fs::is_symlink(dir.File(c.link))) {
        ADD_FAILURE() << what << ": the link is gone";
        continue;
      }
      EXPECT_EQ(fs::read_symlink(dir.File(c.link)), target) << what;
      if (c.readWhenThere && !dangling) continue;
      EXPECT_NE(r.errorOutput.find(std::string(c.link) + " ist ein symbolischer Link"), std::string::npos)
          << what << ": " << r.errorOutput;
    }
  }
}

// A writer that replaces a file by rename could pass over its missing
// write permission; each one refuses with its message for a failed write,
// and the file stays as it is.
TEST(ReadOnlyFiles, EveryReplacingWriterRefusesThem) {
  struct Case {
    const char* file;
    const char* program;
    std::string keys;
    std::function<void(const RunResult&, const std::string&)> message;
  } cases[] = {
      {"KLAUSUR.NUR", "klausur", "F2\ntext J\ntext N\ntext J\nsnapshot\nSpace\nEsc\n",
       [](const RunResult& r, const std::string& what) {
         // Said on the screen; after a key the composer goes on.
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" KLAUSUR.NUR DARF NICHT GEÄNDERT WERDEN (Zugriff verweigert). ")) << what;
         EXPECT_TRUE(r.screens[0].Contains(" NICHTS WURDE VERÄNDERT - BELIEBIGE TASTE DRÜCKEN... ")) << what;
         EXPECT_EQ(r.status, 0) << what;
       }},
      {"KLAUSUR.TXT", "klausur", "F5\nsnapshot\nSpace\nEsc\n",
       [](const RunResult& r, const std::string& what) {
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" KLAUSUR.TXT KANN NICHT GESCHRIEBEN WERDEN (Zugriff verweigert). ")) << what;
         EXPECT_TRUE(r.screens[0].Contains(" NICHTS WURDE VERÄNDERT - BELIEBIGE TASTE DRÜCKEN... ")) << what;
         EXPECT_EQ(r.status, 0) << what;
       }},
      {"THEMA1.ASC", "ascii", "F1\nsnapshot\nEnter\nEsc\n",
       [](const RunResult& r, const std::string& what) {
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" THEMA1.ASC DARF NICHT ERSETZT WERDEN (Zugriff verweigert) - NICHTS GEÄNDERT ! "))
             << what << r.screens[0].Row(23);
         EXPECT_EQ(r.status, 0) << what;
       }},
      {"USERSN.DAX", "sapi_5a",
       testsupport::TitleKey() + "Enter\ntext hans\nEnter\ntext pw\nEnter\ntext j\nsnapshot\n",
       [](const RunResult& r, const std::string& what) {
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains("DIE BENUTZERDATEI KANN NICHT GESCHRIEBEN WERDEN")) << what;
       }},
      {"FRAGEN.DAX", "wandler", "Enter\nsnapshot\nSpace\n",
       [](const RunResult& r, const std::string& what) {
         EXPECT_EQ(r.status, 1) << what;
         EXPECT_FALSE(r.Final().Contains("FERTIG")) << what;
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" ACHTUNG ! FRAGEN.DAX DARF NICHT ERSETZT WERDEN (Zugriff verweigert).")) << what;
         EXPECT_TRUE(r.screens[0].Contains(" DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. ")) << what;
         EXPECT_NE(r.errorOutput.find("WANDLER: Zugriff verweigert. ACHTUNG ! FRAGEN.DAX DARF NICHT ERSETZT WERDEN"),
                   std::string::npos)
             << what << r.errorOutput;
       }},
      {"THEMEN.DAX", "wandler", "Enter\nsnapshot\nSpace\n",
       [](const RunResult& r, const std::string& what) {
         EXPECT_EQ(r.status, 1) << what;
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" ACHTUNG ! THEMEN.DAX DARF NICHT ERSETZT WERDEN (Zugriff verweigert).")) << what;
         EXPECT_TRUE(r.screens[0].Contains(" DIE BISHERIGE FRAGENBANK IST UNVERÄNDERT ERHALTEN. ")) << what;
       }},
      {"HELP.DAX", "fueger", "F1\nsnapshot\ntext x\nsnapshot\nEsc\n",
       [](const RunResult& r, const std::string& what) {
         ASSERT_FALSE(r.screens.empty()) << what;
         EXPECT_TRUE(r.screens[0].Contains(" HELP.DAX DARF NICHT ERSETZT WERDEN (Zugriff verweigert) - NICHTS GEÄNDERT ! "))
             << what << r.screens[0].Row(23);
         EXPECT_EQ(r.status, 0) << what;
       }},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.program) + " " + c.file;
    TempDir dir;
    Install(dir);
    if (!dir.Exists(c.file)) dir.Write(c.file, "");
    ASSERT_EQ(::chmod(dir.File(c.file).c_str(), 0444), 0);
    const std::string before = dir.Read(c.file);
    const auto bank = std::vector<std::string>{dir.Read("FRAGEN.DAX"), dir.Read("HELP.DAX"), dir.Read("THEMEN.DAX")};
    RunResult r = RunScripted(testsupport::ProgramCopy(dir, c.program), dir, c.keys);
    c.message(r, what);
    EXPECT_EQ(dir.Read(c.file), before) << what;
    EXPECT_EQ((std::vector<std::string>{dir.Read("FRAGEN.DAX"), dir.Read("HELP.DAX"), dir.Read("THEMEN.DAX")}), bank)
        << what;
    struct stat st {};
    ASSERT_EQ(::stat(dir.File(c.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u) << what;
    EXPECT_FALSE(dir.Exists("KLSRCOPY.NUR")) << what;
    EXPECT_FALSE(dir.Exists("FRAGEN.ALT")) << what;
  }
}

// Files an administrator gave to a group keep owner, group and mode when
// a program replaces them (the programs run as root here, which may set
// the owner too).
TEST(ReplacedFiles, KeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files another owner and group";
  struct Case {
    const char* program;
    std::string keys;
    std::vector<const char*> files;
  } cases[] = {
      {"wandler", "Enter\nEnter\nSpace\n", {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX"}},
      {"fueger", "F1\nsnapshot\ntext x\nsnapshot\nEsc\n", {"FRAGEN.DAX", "HELP.DAX", "THEMEN.DAX"}},
      {"klausur", "F2\ntext J\ntext N\ntext J\nEsc\n", {"KLAUSUR.NUR"}},
      // Entry 6 (text files), THEMEN.DAX, an editor that adds a topic.
      {"konfig", "Down\nDown\nDown\nDown\nDown\nEnter\nDown\nEnter\nEsc\nEsc\n", {"THEMEN.DAX"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Install(dir);
    dir.Write("editor", "#!/bin/sh\nprintf '9   9    Neu\\n' >> \"$1\"\n");
    ASSERT_EQ(::chmod(dir.File("editor").c_str(), 0755), 0);
    std::vector<ino_t> before;
    for (const char* f : c.files) {
      struct stat st {};
      ASSERT_EQ(::stat(dir.File(f).c_str(), &st), 0);
      before.push_back(st.st_ino);
      ASSERT_EQ(::chown(dir.File(f).c_str(), 4711, 4712), 0);
      ASSERT_EQ(::chmod(dir.File(f).c_str(), 0640), 0);
    }
    RunScripted(testsupport::ProgramCopy(dir, c.program), dir, c.keys, "22.12.2026 09:00:00",
                {{"VISUAL", ""}, {"EDITOR", dir.File("editor")}});
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      const std::string what = std::string(c.program) + " " + c.files[i];
      struct stat st {};
      ASSERT_EQ(::stat(dir.File(c.files[i]).c_str(), &st), 0);
      EXPECT_NE(st.st_ino, before[i]) << what << " was not replaced";
      EXPECT_EQ(st.st_uid, 4711u) << what;
      EXPECT_EQ(st.st_gid, 4712u) << what;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << what;
    }
  }
}

// A writer that works on a temporary file of MASTER.DAX in dir: killed at
// once (its file is stale), or held until the returned function is called.
std::function<void()> WriterOfMaster(const TempDir& dir, bool killed) {
  int ready[2], hold[2];
  if (::pipe(ready) != 0 || ::pipe(hold) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(1);
    services::TempFile temp;
    if (!temp.Create(services::PathForWriting("MASTER.DAX")) || !services::WriteAll(temp.Fd(), "halb")) ::_exit(1);
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    if (!killed) (void)!::read(hold[0], &c, 1);
    ::kill(::getpid(), SIGKILL);
  }
  char c;
  (void)!::read(ready[0], &c, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ::close(hold[0]);
  if (killed) {
    ::waitpid(pid, nullptr, 0);
    ::close(hold[1]);
    return [] {};
  }
  int release = hold[1];
  return [pid, release] {
    char one = 1;
    (void)!::write(release, &one, 1);
    ::close(release);
    ::waitpid(pid, nullptr, 0);
  };
}

std::vector<std::string> TempFilesIn(const TempDir& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir.Path())) {
    long pid;
    std::string host;
    if (!services::TempFileTarget(e.path().filename().string(), pid, host).empty())
      out.push_back(e.path().filename());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The copies killed writers leave (in the older form too, which held every
// password with mode 0644) are gone after the next start of any program;
// the file of a writer still at work stays.
TEST(StaleTemporaryFiles, EveryProgramRemovesThemWhenItStarts) {
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  for (const char* program : {"sapi_5a", "klausur", "ascii", "wandler", "fueger", "konfig", "savga"}) {
    TempDir dir;
    tooltest::WriteToolInstallation(dir);
    dir.Write("MASTER.DAX", "");
    const std::string old = "USERSN.DAX.tmp-" + std::to_string(gone);
    dir.Write(old, "hans          pw\r\n");
    WriterOfMaster(dir, true);
    const auto stale = TempFilesIn(dir);
    auto release = WriterOfMaster(dir, false);
    ASSERT_TRUE(release);
    auto all = TempFilesIn(dir);
    ASSERT_EQ(all.size(), 3u) << program;
    std::vector<std::string> live;
    std::set_difference(all.begin(), all.end(), stale.begin(), stale.end(), std::back_inserter(live));

    RunScripted(program, dir, "Esc\n");
    EXPECT_EQ(TempFilesIn(dir), live) << program;
    release();
  }
}

}  // namespace
