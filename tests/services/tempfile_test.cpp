// Writers in a directory that several accounts share: a replaced file keeps
// its mode, group and (for root) owner; a new one takes the installation's
// mode whatever the umask;
// temporary files are private, recognisable and cleared when their writer
// is gone; no writer goes through a planted link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "services/errors.h"
#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "services/tempfile.h"
#include "support.h"

namespace {

using namespace services;
namespace fs = std::filesystem;

// Uses lstat so that a link is reported as itself and not as the file it points to. On failure the
// test is marked failed but goes on with a zeroed struct.
struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Lists the names that TempFileTarget recognises, which it shows by returning a target that isn't
// empty. Links with such a name are listed too, because only the name is looked at.
std::vector<std::string> TempNamesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir)) {
    long pid;
    std::string host;
    if (!TempFileTarget(e.path().filename().string(), pid, host).empty()) out.push_back(e.path().filename());
  }
  return out;
}

const std::string& Key() { return GetSettings().scrambleKey; }

// Every writer that replaces a file, run on MASTER.DAX.
struct Writer {
  const char* name;
  // Returns true when the file was replaced, so that all writers can be judged alike.
  std::function<bool()> write;
};
const std::vector<Writer>& Writers() {
  static const std::vector<Writer> writers = {
      {"ReplaceFile", [] { return ReplaceFile("MASTER.DAX", "neu\r\n"); }},
      {"WriteScrambled", [] { return WriteScrambled("MASTER.DAX", "neu\r\n", Key()); }},
      {"AppendScrambledLine", [] { return AppendScrambledLine("MASTER.DAX", "neu", Key()); }},
      {"ScrambleFile",
       [] {
         // Success is read from LastErrorCode here, not from a return value.
         ScrambleFile("MASTER.DAX", Key());
         return LastErrorCode() == 0;
       }},
  };
  return writers;
}

using SharedFiles = testsupport::InProgramDir;

TEST_F(SharedFiles, ReplacedFilesKeepModeGroupAndOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file another owner and group";
  for (const Writer& w : Writers()) {
    for (mode_t mode : {0640, 0660, 0604}) {
      dir_.Write("MASTER.DAX", "alt\r\n");
      // Owner and group differ from each other and from root's 0, so a replacement that merely
      // took the writer's ids, or swapped the two, would show.
      ASSERT_EQ(::chown(dir_.File("MASTER.DAX").c_str(), 4711, 4712), 0);
      ASSERT_EQ(::chmod(dir_.File("MASTER.DAX").c_str(), mode), 0);
      ASSERT_TRUE(w.write()) << w.name;
      struct stat st = StatOf(dir_.File("MASTER.DAX"));
      EXPECT_EQ(st.st_mode & 07777, mode) << w.name;
      EXPECT_EQ(st.st_uid, 4711u) << w.name;
      EXPECT_EQ(st.st_gid, 4712u) << w.name;
    }
  }
  EXPECT_TRUE(TempNamesIn(dir_.Path()).empty());
}

// Every way a program makes a new file, in a class installation's
// directory (setgid, group-writable) and in a private one, whatever the
// umask of whoever runs it.
TEST_F(SharedFiles, NewFilesTakeTheInstallationsModeWhateverTheUmask) {
  struct Maker {
    const char* name;
    std::function<bool(const std::string&)> make;
  };
  const std::vector<Maker> makers = {
      {"ReplaceFile", [](const std::string& n) { return ReplaceFile(n, "x"); }},
      {"AppendToFile", [](const std::string& n) { return AppendToFile(n, "x"); }},
      {"WriteScrambled", [](const std::string& n) { return WriteScrambled(n, "x\r\n", Key()); }},
      {"FileLock", [](const std::string& n) { return FileLock(n, FileLock::kExclusive, true).Held(); }},
      {"OpenDataFile",
       [](const std::string& n) {
         // The descriptor belongs to the caller; it is closed at once, as only the creation
         // matters.
         int fd = OpenDataFile(n, O_WRONLY | O_CREAT);
         return fd >= 0 && ::close(fd) == 0;
       }},
  };
  struct Place {
    mode_t directory;
    // The modes expected for NEU.DAX and for SAPIENTRON.INI. In a group-writable directory the
    // group may read the settings but not write them, 0640 against 0660 for data.
    mode_t data, settings;
  };
  // 0750 lets the group read the directory but not write to it, and so counts as private: both
  // files get 0600.
  for (const Place& place : {Place{02770, 0660, 0640}, Place{02771, 0660, 0640}, Place{0700, 0600, 0600},
                             Place{0750, 0600, 0600}}) {
    ASSERT_EQ(::chmod(dir_.Path().c_str(), place.directory), 0);
    // The mask 0277 would even take the owner's write permission, so a mode left to open alone
    // would come out as 0400 at most.
    for (mode_t mask : {022, 077, 007, 0277})
      for (const Maker& m : makers)
        for (const char* name : {"NEU.DAX", "SAPIENTRON.INI"}) {
          // Removed first, since an existing file would keep its old mode and hide what a new one
          // gets.
          dir_.Remove(name);
          // The umask belongs to the whole process. It is put back before the assertion below,
          // which would otherwise leave the test with the mask still set.
          mode_t old = ::umask(mask);
          const bool made = m.make(name);
          ::umask(old);
          ASSERT_TRUE(made) << m.name;
          const mode_t want = std::string(name) == "NEU.DAX" ? place.data : place.settings;
          EXPECT_EQ(StatOf(dir_.File(name)).st_mode & 07777, want)
              << m.name << " " << name << " umask " << std::oct << mask << " directory " << place.directory;
        }
  }
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0700), 0);
  EXPECT_TRUE(TempNamesIn(dir_.Path()).empty());
}

// Of 06664 only 0664 survives: the set-user-ID and set-group-ID bits are not carried over to the
// new content.
TEST_F(SharedFiles, ReplacedFilesKeepTheirModeButNoSetIdBits) {
  dir_.Write("NEU.DAX", "x");
  ASSERT_EQ(::chmod(dir_.File("NEU.DAX").c_str(), 06664), 0);
  ASSERT_TRUE(ReplaceFile("NEU.DAX", "y"));
  EXPECT_EQ(StatOf(dir_.File("NEU.DAX")).st_mode & 07777, 0664u);
}

// Follows a temporary file from Create through writing to Commit. It is 0600 while it is being
// written, although its target is 0660, and takes the target's mode only on Commit, so unfinished
// content is never open to the group.
TEST_F(SharedFiles, TemporaryFilesArePrivateLockedAndNamedForTheirWriter) {
  dir_.Write("USERSN.DAX", "geheim");
  ASSERT_EQ(::chmod(dir_.File("USERSN.DAX").c_str(), 0660), 0);
  TempFile temp;
  ASSERT_TRUE(temp.Create(PathForWriting("USERSN.DAX")));
  ASSERT_TRUE(WriteAll(temp.Fd(), "neu"));
  EXPECT_EQ(StatOf(temp.Path()).st_mode & 0777, 0600u);
  long pid = 0;
  std::string host;
  EXPECT_EQ(TempFileTarget(fs::path(temp.Path()).filename().string(), pid, host), "USERSN.DAX");
  EXPECT_EQ(pid, ::getpid());
  // Two writers never share a name.
  TempFile second;
  ASSERT_TRUE(second.Create(PathForWriting("USERSN.DAX")));
  EXPECT_NE(second.Path(), temp.Path());
  // While its writer works on it, a starting program leaves it.
  EXPECT_EQ(RemoveStaleTempFiles(), 0);
  ASSERT_TRUE(temp.Commit());
  EXPECT_EQ(dir_.Read("USERSN.DAX"), "neu");
  EXPECT_EQ(StatOf(dir_.File("USERSN.DAX")).st_mode & 0777, 0660u);
  // Gives up the second writer's file; the committed content stays and no temporary name is left.
  second.Discard();
  EXPECT_TRUE(TempNamesIn(dir_.Path()).empty());
}

TEST(TempFileNames, OnlyTheSuitesOwnNamesAreTakenForTemporaryFiles) {
  struct Case {
    const char* name;
    const char* target;
    // The process id and host are compared only when a target is expected; in the rejected rows
    // they are mere fillers.
    long pid;
    const char* host;
  } cases[] = {
      {"MASTER.DAX.sapi-4711-schule-Zq3xT0", "MASTER.DAX", 4711, "schule"},
      {"HANSMÜLLER.FEH.sapi-12-h-abcdef", "HANSMÜLLER.FEH", 12, "h"},
      {"USERSN.DAX.tmp-815", "USERSN.DAX", 815, ""},  // the older form
      {"MASTER.DAX.sapi-4711-schule-Zq3xT", "", 0, ""},  // five random characters
      {"MASTER.DAX.sapi-47a1-schule-Zq3xT0", "", 0, ""},
      {"MASTER.DAX.sapi--schule-Zq3xT0", "", 0, ""},
      {"MASTER.DAX.sapi-4711-Zq3xT0", "", 0, ""},  // no host
      {"MASTER.DAX.sapi-4711-sch.ule-Zq3xT0", "", 0, ""},
      {".sapi-4711-schule-Zq3xT0", "", 0, ""},
      {"NOTIZ.tmp-", "", 0, ""},
      {"NOTIZ.tmp-12a", "", 0, ""},
      {"NOTIZ.TXT", "", 0, ""},
  };
  for (const Case& c : cases) {
    // Start values that no row expects, so an accepted name whose process id or host was not
    // filled in is noticed.
    long pid = -1;
    std::string host = "?";
    EXPECT_EQ(TempFileTarget(c.name, pid, host), c.target) << c.name;
    if (*c.target) {
      EXPECT_EQ(pid, c.pid) << c.name;
      EXPECT_EQ(host, c.host) << c.name;
    }
  }
}

// A writer killed half way leaves its temporary file; the next start
// removes it.  Files of live writers, look-alikes and links stay.
TEST_F(SharedFiles, StaleTemporaryFilesAreRemovedAndOthersStay) {
  dir_.Write("MASTER.DAX", "log");
  // The child reports through ready that its file is written; a live child then waits on hold
  // until the test lets it go.
  int ready[2], hold[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(hold), 0);
  // Forks a writer that ends by SIGKILL in either case, so no destructor runs and its temporary
  // file stays behind. With live set it first blocks on hold, and its file has a running owner
  // until then.
  auto writer = [&](bool live) {
    pid_t pid = ::fork();
    if (pid == 0) {
      TempFile temp;
      // Leaves with _exit so that the child never runs the rest of the parent's tests or its exit
      // handlers.
      if (!temp.Create(PathForWriting("MASTER.DAX")) || !WriteAll(temp.Fd(), "halb")) ::_exit(1);
      char c = 1;
      (void)!::write(ready[1], &c, 1);
      if (live) (void)!::read(hold[0], &c, 1);
      ::kill(::getpid(), SIGKILL);
    }
    char c;
    // Waits for the child's byte, so the temporary file is sure to exist when the process id is
    // returned.
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    return pid;
  };
  pid_t killed = writer(false);
  ::waitpid(killed, nullptr, 0);
  pid_t live = writer(true);
  auto names = TempNamesIn(dir_.Path());
  ASSERT_EQ(names.size(), 2u);

  // The older form: a dead pid goes, a live one (ours) stays.
  pid_t gone = ::fork();
  // This child ends at once and is reaped, which yields a process id that no longer belongs to a
  // running process.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string deadOld = "USERSN.DAX.tmp-" + std::to_string(gone);
  const std::string liveOld = "USERSN.DAX.tmp-" + std::to_string(::getpid());
  dir_.Write(deadOld, "passwort");
  dir_.Write(liveOld, "passwort");
  dir_.Write("NOTIZ.tmp-abc", "bleibt");
  // The name alone would make it stale, with a dead process id and a well-formed ending; it has to
  // stay because it is a link.
  const std::string linkName = "KLAUSUR.NUR.sapi-" + std::to_string(gone) + "-h-abcdef";
  ASSERT_EQ(::symlink("/nirgends", dir_.File(linkName).c_str()), 0);

  // The two are the killed writer's file and the older form with the dead process id.
  EXPECT_EQ(RemoveStaleTempFiles(), 2);
  EXPECT_FALSE(dir_.Exists(deadOld));
  EXPECT_TRUE(dir_.Exists(liveOld));
  EXPECT_TRUE(dir_.Exists("NOTIZ.tmp-abc"));
  EXPECT_TRUE(fs::is_symlink(dir_.File(linkName)));
  auto left = TempNamesIn(dir_.Path());
  // The live writer's file, the older live one and the link.
  EXPECT_EQ(left.size(), 3u);
  EXPECT_EQ(std::count_if(left.begin(), left.end(),
                          [&](const std::string& n) { return n.find(".sapi-" + std::to_string(live) + "-") != std::string::npos; }),
            1);
  EXPECT_EQ(dir_.Read("MASTER.DAX"), "log");
  char c = 1;
  // One byte ends the live child's read, and it then kills itself. Once it is reaped its file has
  // become stale, so the next call removes exactly that one.
  ASSERT_EQ(::write(hold[1], &c, 1), 1);
  ::waitpid(live, nullptr, 0);
  EXPECT_EQ(RemoveStaleTempFiles(), 1);
}

// A link planted where a file of the suite will be written, dangling or
// pointing at a file outside: no service writes through it, and the link
// stays as it was.
TEST_F(SharedFiles, NoServiceWritesThroughAPlantedLink) {
  // Stands for a place outside the installation; anything new or changed in it means that a link
  // was followed.
  testsupport::TempDir outside;
  struct Case {
    const char* name;  // the link
    std::function<bool()> write;
  } cases[] = {
      {"MASTER.DAX", [] { return ReplaceFile("MASTER.DAX", "neu"); }},
      {"MASTER.DAX", [] { return WriteScrambled("MASTER.DAX", "neu", Key()); }},
      {"MASTER.DAX", [] { return AppendScrambledLine("MASTER.DAX", "neu", Key()); }},
      {"USERSN.DAX", [] {
         ScrambleFile("USERSN.DAX", Key());
         return LastErrorCode() == 0;
       }},
      {"HANS.FEH", [] { return AppendToFile("HANS.FEH", " 3 \r\n"); }},
      {"KLAUSUR.NUR", [] { return FileLock("KLAUSUR.NUR", FileLock::kExclusive, true).Held(); }},
      {"KLAUSUR.NUR", [] { return FileLock("KLAUSUR.NUR", FileLock::kShared, false).Held(); }},
      {"PRINTER.DAX", [] {
         int h = OpenFile("PRINTER.DAX", 2, 0);
         // A refused open gives a negative handle, and the case then reports failure without
         // writing.
         if (h < 0) return false;
         WriteText(h, "L");
         CloseFile(h);
         return true;
       }},
  };
  for (bool dangling : {true, false}) {
    for (const Case& c : cases) {
      const std::string victim = outside.File(dangling ? "fehlt" : "fremd");
      // Both targets are set up afresh for each case: "fehlt" must not exist, so that its creation
      // would be seen, and "fremd" must hold known content.
      outside.Remove("fehlt");
      outside.Write("fremd", "fremde Daten");
      dir_.Remove(c.name);
      ASSERT_EQ(::symlink(victim.c_str(), dir_.File(c.name).c_str()), 0);
      EXPECT_FALSE(c.write()) << c.name << (dangling ? " dangling" : "");
      EXPECT_FALSE(outside.Exists("fehlt")) << c.name;
      EXPECT_EQ(outside.Read("fremd"), "fremde Daten") << c.name;
      // Compares the link's own target, which shows that the link was neither replaced nor
      // redirected.
      EXPECT_EQ(fs::read_symlink(dir_.File(c.name)), victim) << c.name;
      // A dangling link may count as a missing file, one to a file is named.
      if (!dangling) {
        EXPECT_NE(std::find(RefusedLinks().begin(), RefusedLinks().end(), c.name), RefusedLinks().end()) << c.name;
      }
      // Not removed either.
      EXPECT_FALSE(RemoveFile(c.name));
      EXPECT_TRUE(fs::is_symlink(dir_.File(c.name)));
    }
  }
  // The name the temporary file once had, planted for this very process.
  outside.Write("fremd", "fremde Daten");
  dir_.Remove("MASTER.DAX");
  // The planted name carries this process's own id in the older form. ReplaceFile must succeed by
  // way of another name and leave the link's target alone.
  ASSERT_EQ(::symlink(outside.File("fremd").c_str(), dir_.File("MASTER.DAX.tmp-" + std::to_string(::getpid())).c_str()),
            0);
  EXPECT_TRUE(ReplaceFile("MASTER.DAX", "neu"));
  EXPECT_EQ(dir_.Read("MASTER.DAX"), "neu");
  EXPECT_EQ(outside.Read("fremd"), "fremde Daten");
  // Counts the directory's entries; the one allowed is "fremd".
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 1);
}

// A rename asks only for rights to the directory, so the read-only mode of the file itself has to
// be respected separately. The refusal sets kAccessDenied and keeps the content; with 0644 the
// same call succeeds.
TEST_F(SharedFiles, AFileThatCouldNotBeWrittenInPlaceIsNotReplaced) {
  dir_.Write("KLAUSUR.NUR", " 3 \r\n");
  ASSERT_EQ(::chmod(dir_.File("KLAUSUR.NUR").c_str(), 0444), 0);
  EXPECT_FALSE(ReplaceFile("KLAUSUR.NUR", " 4 \r\n"));
  EXPECT_EQ(LastErrorCode(), kAccessDenied);
  EXPECT_EQ(dir_.Read("KLAUSUR.NUR"), " 3 \r\n");
  // The lower-case name must find the same file, and a missing file, as in the next line, counts
  // as writable.
  EXPECT_FALSE(WritableInPlace("klausur.nur"));
  EXPECT_TRUE(WritableInPlace("FEHLT.NUR"));
  ASSERT_EQ(::chmod(dir_.File("KLAUSUR.NUR").c_str(), 0644), 0);
  EXPECT_TRUE(ReplaceFile("KLAUSUR.NUR", " 4 \r\n"));
  EXPECT_TRUE(TempNamesIn(dir_.Path()).empty());
}

}  // namespace
