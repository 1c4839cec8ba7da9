// The programs away from their data: refused outside an installation,
// child programs found beside the running program first; the suite
// installed with `cmake --install` into a scratch prefix, installations
// made there by sapientron-neu and served to a browser by the installed
// sapientron-web.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "deploytest.h"
#include "tmux.h"
#include "services/settings.h"

namespace {

namespace fs = std::filesystem;
using deploytest::CreateInstallation;
using testsupport::RunScripted;
using testsupport::TempDir;

std::string ReadFile(const fs::path& path) { return testsupport::ReadPath(path); }

// The names in a directory, sorted, with their contents.
std::vector<std::pair<std::string, std::string>> Contents(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& e : fs::directory_iterator(dir)) files.emplace_back(e.path().filename(), ReadFile(e.path()));
  // A directory is listed in no fixed order; sorted, two listings can be compared with ==.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(OutsideAnInstallation, EveryProgramSaysSoInOneLineAndWritesNothing) {
  for (const char* program : {"sapi_5a", "klausur", "ascii", "wandler", "fueger", "konfig", "austausch"}) {
    // A fresh directory for each program, so that a file left by one is not blamed on the next.
    TempDir dir;
    auto run = RunScripted(program, dir, "Enter\n");
    EXPECT_EQ(run.status, 1) << program;
    // With exactly one newline, the two texts looked for below must share a line.
    EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1) << program << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(dir.Path() + " ist keine SAPIENTRON-Installation"), std::string::npos)
        << run.errorOutput;
    EXPECT_NE(run.errorOutput.find("sapientron-neu VERZEICHNIS [--demo] [--gruppe GRUPPE]"), std::string::npos)
        << run.errorOutput;
    // Not even the printer file or the results log a trainer would create.
    EXPECT_TRUE(fs::is_empty(dir.Path())) << program;
  }
}

TEST(ChildPrograms, AreFoundBesideTheRunningProgramBeforeTheInstallation) {
  struct Case {
    const char* name;
    bool trainerAlone;  // a trainer with no viewer beside it
  };
  for (const Case& c : {Case{"TrainerBesideItsViewer", false}, Case{"TrainerAlone", true}}) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    // A viewer in the installation that leaves a mark.
    dir.Write("savga", "#!/bin/sh\necho \"$@\" >> VIEWER.RAN\n");
    ASSERT_EQ(::chmod(dir.File("savga").c_str(), 0755), 0);
    const std::string trainer = c.trainerAlone ? testsupport::ProgramCopy(dir, "sapi_5a") : "sapi_5a";
    // The real viewer shows the title picture and waits for a key. The script in the installation
    // returns at once, so the lone trainer needs no key to reach its menu.
    auto run = RunScripted(trainer, dir, c.trainerAlone ? "" : testsupport::TitleKey());
    ASSERT_FALSE(run.screens.empty()) << c.name << run.errorOutput;
    EXPECT_TRUE(run.Final().Contains("MENÜAUSWAHL MIT")) << c.name;
    EXPECT_EQ(dir.Exists("VIEWER.RAN"), c.trainerAlone) << c.name;
    if (c.trainerAlone) {
      // The script appends its arguments, so this also shows that it ran once: a second call would
      // add a line.
      EXPECT_EQ(dir.Read("VIEWER.RAN"), "titel\n");
    }
  }
}

// The programs of the build tree make and use installations as the
// installed ones do: sapientron-neu of build/bin takes the build's demo.
TEST(BuildTree, SapientronNeuMakesInstallationsFromTheBuildsOwnData) {
  TempDir inst, parent;
  auto made = deploytest::Execute({testsupport::BinDir() + "/sapientron-neu", inst.Path(), "--demo"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(inst.Read("FRAGEN.DAX"), ReadFile(std::string(SAPIENTRON_BUILD_DIR) + "/demo/FRAGEN.DAX"));
  deploytest::ExpectExamLogged(deploytest::SitExam(testsupport::BinDir() + "/sapi_5a", inst), inst);
  const std::string fresh = parent.File("leer");
  auto empty = deploytest::Execute({testsupport::BinDir() + "/sapientron-neu", fresh});
  ASSERT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(ReadFile(fresh + "/FRAGEN.DAX"), "");
  EXPECT_EQ(ReadFile(fresh + "/bild.scr"), ReadFile(std::string(SAPIENTRON_BUILD_DIR) + "/neu/bild.scr"));
}

// The suite installed with `cmake --install` into a scratch prefix.
class InstalledSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to every account, as /usr is: the web server reads its page
    // and starts the trainer from here as the account it serves as.
    fs::permissions(prefix_.Path(), fs::perms(0755));
    auto o = deploytest::InstallInto(prefix_.Path());
    ASSERT_EQ(o.status, 0) << o.out << o.err;
  }
  std::string Root() const { return prefix_.Path(); }
  TempDir prefix_;
};

TEST_F(InstalledSuite, ProgramsCommandsDemoDocumentationAndManualPagesHaveTheirPlaces) {
  const fs::path root = Root();
  // Each pair is the name in bin and the program in lib/sapientron that it leads to. Most commands
  // carry a prefix that their program lacks.
  std::vector<std::pair<std::string, std::string>> commands = {
      {"sapi_5a", "sapi_5a"},           {"sapientron-klausur", "klausur"}, {"sapientron-ascii", "ascii"},
      {"sapientron-wandler", "wandler"}, {"sapientron-fueger", "fueger"},   {"sapientron-savga", "savga"},
      {"sapientron-konfig", "konfig"},   {"sapientron-austausch", "austausch"},
      {"sapientron-neu", "sapientron-neu"}};
  if (SAPIENTRON_WEB_INSTALLED) commands.emplace_back("sapientron-web", "sapientron-web");
  std::set<std::string> programs;
  for (auto& e : fs::directory_iterator(root / "lib/sapientron"))
    if (!e.is_directory()) programs.insert(e.path().filename());
  // Every command is resolved to its program below, so equal numbers mean that no program is left
  // without a command. The directory web is not counted.
  EXPECT_EQ(programs.size(), commands.size());
  // The page beside the server, every file of it as the build made it; or,
  // built without its page, no server at all.
  const fs::path page = root / "lib/sapientron/web";
  if (SAPIENTRON_WEB_INSTALLED) {
    const auto built = Contents(std::string(SAPIENTRON_BUILD_DIR) + "/bin/web");
    // Keeps two empty directories from passing as equal.
    EXPECT_GE(built.size(), 7u);
    // Must stop the test, because listing a missing directory throws.
    ASSERT_TRUE(fs::is_directory(page));
    EXPECT_EQ(Contents(page), built);
    // The terminal widget is shipped with its licences.
    for (const char* widget : {"xterm", "addon-webgl", "addon-image"})
      EXPECT_NE(ReadFile(root / "share/doc/sapientron/licences" / (std::string(widget) + ".LICENSE")).find("MIT"),
                std::string::npos)
          << widget;
  } else {
    // symlink_status looks at the link itself, so a link in bin whose target is missing would
    // still count as present and fail the test.
    for (const fs::path& path : {page, root / "bin/sapientron-web", root / "share/man/man1/sapientron-web.1.gz"})
      EXPECT_FALSE(fs::exists(fs::symlink_status(path))) << path;
  }
  for (const auto& [command, program] : commands) {
    const fs::path link = root / "bin" / command;
    EXPECT_TRUE(fs::is_symlink(link)) << command;
    // Relative, so that the tree works wherever it was unpacked.
    EXPECT_TRUE(fs::read_symlink(link).is_relative()) << command;
    // Both sides are resolved, so a symbolic link in the path of the temporary directory makes no
    // difference.
    EXPECT_EQ(fs::canonical(link), fs::canonical(root / "lib/sapientron" / program)) << command;
    // access follows the link, so it is the program that must be executable.
    EXPECT_EQ(::access(link.c_str(), X_OK), 0) << command;
    const std::string page = ReadFile(root / "share/man/man1" / (command + ".1.gz"));
    // substr would accept a short page, but a file of only the two magic bytes is no manual page.
    ASSERT_GT(page.size(), 2u) << command;
    EXPECT_EQ(page.substr(0, 2), "\x1f\x8b") << command;  // gzip
  }
  EXPECT_EQ(ReadFile(root / "share/doc/sapientron/README.md"), ReadFile(fs::path(SAPIENTRON_SOURCE_DIR) / "README.md"));
  EXPECT_NE(ReadFile(root / "share/doc/sapientron/BEDIENUNG.txt").find("BEDIENUNG"), std::string::npos);
  // The demo's data only: no program, nothing a run of one adds.
  const fs::path demo = root / "share/sapientron/demo";
  for (const char* name : {"FRAGEN.DAX", "THEMEN.DAX", "SATZ.DAX", "FIKAT.CHR", "bild.scr", "TITEL.PCX"})
    EXPECT_TRUE(fs::is_regular_file(demo / name)) << name;
  for (auto& e : fs::directory_iterator(demo)) {
    EXPECT_EQ(fs::status(e).permissions() & fs::perms::owner_exec, fs::perms::none) << e.path();
    // Compares with the program names collected from lib/sapientron above, whatever their mode.
    EXPECT_FALSE(programs.count(e.path().filename()) > 0) << e.path();
  }
  for (const char* name : {"MASTER.DAX", "USERSN.DAX"}) EXPECT_FALSE(fs::exists(demo / name)) << name;
  EXPECT_TRUE(fs::is_regular_file(root / "share/sapientron/neu/bild.scr"));
}

// Each command of bin/ answers --help and --version at once, wherever it
// is started and without a terminal, under the name it was called by; its
// other one-line messages use that name too, and its manual page lists
// both options.
TEST_F(InstalledSuite, EveryCommandAnswersHelpAndVersionUnderItsOwnName) {
  std::vector<std::string> commands = {"sapi_5a",           "sapientron-klausur", "sapientron-ascii",
                                       "sapientron-wandler", "sapientron-fueger",  "sapientron-savga",
                                       "sapientron-konfig",  "sapientron-austausch", "sapientron-neu"};
  if (SAPIENTRON_WEB_INSTALLED) commands.push_back("sapientron-web");
  const std::map<std::string, std::string> noTerminal = {{"TERM", "dumb"}};
  for (const std::string& command : commands) {
    const std::string path = Root() + "/bin/" + command;
    TempDir empty;
    auto help = deploytest::Execute({path, "--help"}, empty.Path(), noTerminal);
    EXPECT_EQ(help.status, 0) << command << help.err;
    EXPECT_EQ(help.out.rfind("Aufruf: " + command, 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "") << command;
    auto version = deploytest::Execute({path, "--version"}, empty.Path(), noTerminal);
    EXPECT_EQ(version.status, 0) << command << version.err;
    EXPECT_EQ(version.out, command + " (SAPIENTRON) " SAPIENTRON_VERSION "\n");
    EXPECT_TRUE(fs::is_empty(empty.Path())) << command;
    // --help among other arguments wins over them.
    auto among = deploytest::Execute({path, "--unbekannt", "--help"}, empty.Path(), noTerminal);
    EXPECT_EQ(among.status, 0) << command << among.err;
    auto page = deploytest::Execute({"/bin/zcat", Root() + "/share/man/man1/" + command + ".1.gz"});
    EXPECT_NE(page.out.find(".B \\-\\-help"), std::string::npos) << command;
    EXPECT_NE(page.out.find(".B \\-\\-version"), std::string::npos) << command;
  }
  // The refusals name the command as it was called.
  for (const char* command : {"sapientron-klausur", "sapientron-austausch", "sapientron-konfig", "sapi_5a"}) {
    TempDir empty;
    auto refused = deploytest::Execute({Root() + "/bin/" + command}, empty.Path(), noTerminal);
    EXPECT_EQ(refused.status, 1) << command;
    EXPECT_EQ(refused.err.rfind(std::string(command) + ": " + empty.Path() + " ist keine SAPIENTRON-Installation", 0),
              0u)
        << refused.err;
  }
  TempDir empty;
  auto wrong = deploytest::Execute({Root() + "/bin/sapientron-konfig", "--nach-utf8"}, empty.Path(), noTerminal);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("Aufruf: sapientron-konfig"), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find("        sapientron-konfig --nach-cp437 QUELLE ZIEL"), std::string::npos) << wrong.err;
}

TEST_F(InstalledSuite, ATrainerStartedFromBinSitsAnExamInANewDemoInstallation) {
  TempDir inst;
  auto made = CreateInstallation(Root(), inst.Path(), {"--demo"});
  ASSERT_EQ(made.status, 0) << made.err;
  // Started through the link in bin, where the viewer is called sapientron-savga; under the name
  // savga it lies beside the real trainer in lib/sapientron.
  auto run = deploytest::SitExam(Root() + "/bin/sapi_5a", inst);
  deploytest::ExpectExamLogged(run, inst);
  // A failed ASSERT inside ExpectExamLogged leaves only that function, so the list is checked
  // again before its first element is used.
  ASSERT_FALSE(run.screens.empty());
  EXPECT_TRUE(run.screens[0].Contains("Demo-Installation"));
  for (auto& e : fs::directory_iterator(inst.Path()))
    EXPECT_EQ(fs::status(e).permissions() & fs::perms::owner_exec, fs::perms::none) << e.path();
}

TEST_F(InstalledSuite, TheComposerStartedFromBinWritesTheDemosExamPaper) {
  TempDir inst;
  ASSERT_EQ(CreateInstallation(Root(), inst.Path(), {"--demo"}).status, 0);
  auto run = deploytest::Execute({Root() + "/bin/sapientron-klausur", "--pdf", "KLAUSUR.PDF", "--loesungen",
                                  "KLAUSUR-LOESUNG.PDF", "--varianten", "2"},
                                 inst.Path());
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("2 mit Bild, 2 Varianten (A, B)"), std::string::npos) << run.out;
  auto info = deploytest::Execute({"/usr/bin/pdfinfo", "KLAUSUR-LOESUNG.PDF"}, inst.Path());
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Creator:         SAPIENTRON"), std::string::npos) << info.out;
}

TEST_F(InstalledSuite, TheBrowserFrontEndStartedFromBinServesANewDemoInstallation) {
  if (!SAPIENTRON_WEB_INSTALLED) GTEST_SKIP() << "built without the page of sapientron-web";
  TempDir inst;
  ASSERT_EQ(CreateInstallation(Root(), inst.Path(), {"--demo"}).status, 0);
  // The server is started by its link, but the trainer is expected in lib/sapientron: the check
  // follows the running process to its real file.
  deploytest::ExpectPageAndTrainerServed(Root() + "/bin/sapientron-web", Root() + "/lib/sapientron", inst);
}

// A group the test may give files to other than its own: any but the
// primary one for the superuser, a supplementary one otherwise.
std::optional<std::pair<std::string, gid_t>> AnotherGroup() {
  std::vector<gid_t> candidates;
  // The superuser may give files to any group, so the whole group database is searched. Other
  // users may only choose among the groups they belong to.
  if (::geteuid() == 0) {
    while (const group* g = ::getgrent()) candidates.push_back(g->gr_gid);
    ::endgrent();
  } else {
    // The first call, with size 0, only asks for the number of groups. The second fills the list,
    // which is then cut to the number really returned.
    candidates.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
    candidates.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(candidates.size()), candidates.data())));
  }
  // The first group that differs from the effective one and has a name wins; a bare number would
  // not do, as the tests pass the name to --gruppe. The name is copied because getgrgid reuses its
  // buffer.
  for (gid_t gid : candidates)
    if (gid != ::getegid())
      if (const group* g = ::getgrgid(gid)) return std::make_pair(std::string(g->gr_name), gid);
  return std::nullopt;
}

TEST_F(InstalledSuite, NewInstallationsArePrivateOrBelongToTheirGroupWithEveryFile) {
  auto other = AnotherGroup();
  if (!other) GTEST_SKIP() << "no second group to give an installation to";
  struct Case {
    const char* name;
    std::vector<std::string> options;
    mode_t directory, file, settings;
    gid_t group;
  };
  // In 02771 the setgid bit hands the directory's group to new files, and others may pass through
  // but not list it. Group members share the data with 0660 but can only read the settings with
  // 0640. Without a group everything is closed to all but the owner.
  const std::vector<Case> cases = {
      {"Private", {}, 0700, 0600, 0600, ::getegid()},
      {"PrivateDemo", {"--demo"}, 0700, 0600, 0600, ::getegid()},
      {"Group", {"--gruppe", other->first}, 02771, 0660, 0640, other->second},
      {"GroupDemo", {"--demo", "--gruppe", other->first}, 02771, 0660, 0640, other->second},
  };
  for (const Case& c : cases) {
    TempDir parent;
    // Not there yet, so its mode comes from sapientron-neu and not from the temporary directory.
    const std::string dir = parent.File("klasse");
    auto made = CreateInstallation(Root(), dir, c.options);
    ASSERT_EQ(made.status, 0) << c.name << made.err;
    struct stat st;
    // lstat does not follow links, so a link in place of the directory or of a file fails the type
    // check.
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.name;
    // The mask 07777 keeps the setuid, setgid and sticky bits beside the nine permission bits;
    // with 0777 the 2 in 02771 would go unchecked.
    EXPECT_EQ(st.st_mode & 07777, c.directory) << c.name;
    EXPECT_EQ(st.st_gid, c.group) << c.name;
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) {
      ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << e.path();
      EXPECT_EQ(st.st_mode & 07777, e.path().filename() == "SAPIENTRON.INI" ? c.settings : c.file)
          << c.name << e.path();
      EXPECT_EQ(st.st_gid, c.group) << c.name << e.path();
      ++files;
    }
    // The checks in the loop say nothing about files that are absent, so a minimum number and the
    // main names are asked for as well.
    EXPECT_GE(files, 20) << c.name;
    for (const char* name : {"SAPIENTRON.INI", "MASTER.DAX", "USERSN.DAX", "FRAGEN.DAX"})
      EXPECT_TRUE(fs::exists(fs::path(dir) / name)) << c.name << name;
    // Only the cases with a group have more than one option: {"--demo"} has one, {"--gruppe",
    // name} two.
    if (c.options.size() > 1) {
      EXPECT_NE(made.out.find("Gruppe " + other->first), std::string::npos) << made.out;
    }
  }
}

TEST_F(InstalledSuite, AGroupInstallationKeepsTheModesOfItsSharedFilesThroughAnExam) {
  auto other = AnotherGroup();
  if (!other) GTEST_SKIP() << "no second group to give an installation to";
  TempDir inst;
  ASSERT_EQ(CreateInstallation(Root(), inst.Path(), {"--demo", "--gruppe", other->first}).status, 0);
  auto run = deploytest::SitExam(Root() + "/bin/sapi_5a", inst);
  deploytest::ExpectExamLogged(run, inst);
  // The results log and the user file were replaced; they stay the group's.
  for (const char* name : {"MASTER.DAX", "USERSN.DAX"}) {
    struct stat st;
    ASSERT_EQ(::stat(inst.File(name).c_str(), &st), 0) << name;
    // A file that replaces another gets its mode from its creation and the umask, so 0660 does not
    // carry over by itself.
    EXPECT_EQ(st.st_mode & 07777, 0660u) << name;
    EXPECT_EQ(st.st_gid, other->second) << name;
  }
  for (auto& e : fs::directory_iterator(inst.Path())) {
    struct stat st;
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    // A file newly made in the exam would have the group of its creator, unless the directory
    // passes its own group on through the setgid bit.
    EXPECT_EQ(st.st_gid, other->second) << e.path();
  }
}

// The set-up where learners reach the data only through the trainer, as
// the README makes it with the installed suite: the trainer setuid and
// setgid to the suite's account and group, the viewer setgid to the group,
// the installation made by root for that group.  Two learners outside the
// group, at the umask of a fresh account, each register and sit an exam in
// a real terminal; then neither can read, change, extend or remove any
// file of the installation, and every file still belongs to root or to the
// suite's account, with the installation's group and modes.
TEST_F(InstalledSuite, TwoLearnersOutsideTheGroupOwnNothingAndReachTheDataOnlyThroughTheTrainer) {
  if (!testsupport::CanActAsOtherAccounts()) GTEST_SKIP() << "needs root and setpriv";
  if (!testsupport::TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (testsupport::NoSetIdPrograms(prefix_)) GTEST_SKIP() << "temporary directory mounted nosuid";
  auto suiteGroup = AnotherGroup();
  if (!suiteGroup) GTEST_SKIP() << "no second group to give an installation to";
  const gid_t group = suiteGroup->second;
  constexpr uid_t kService = 47150;  // the suite's own account
  const std::vector<std::pair<uid_t, std::string>> learners = {{47151, "lena"}, {47152, "timo"}};
  ASSERT_EQ(::chmod(Root().c_str(), 0755), 0);
  struct Bits {
    const char* program;
    uid_t owner;
    mode_t mode;
  };
  for (const Bits& b : {Bits{"sapi_5a", kService, 06755}, Bits{"savga", 0, 02755}}) {
    const std::string path = Root() + "/lib/sapientron/" + b.program;
    ASSERT_EQ(::chown(path.c_str(), b.owner, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), b.mode), 0);
  }
  TempDir inst;
  ASSERT_EQ(CreateInstallation(Root(), inst.Path(), {"--demo", "--gruppe", suiteGroup->first}).status, 0);
  // Half blocks, which the capture shows as characters, whatever the
  // terminal could draw otherwise.
  std::ofstream(inst.File("SAPIENTRON.INI"), std::ios::app) << "picture_protocol = blocks\n";

  auto asLearner = [](uid_t uid) {
    std::string words = "umask 022 && exec ";
    for (const auto& word : testsupport::AsAccount(uid)) words += word + " ";
    return words;
  };
  for (const auto& [uid, name] : learners) {
    testsupport::TmuxSession tmux(inst.Path(), asLearner(uid) + Root() + "/bin/sapi_5a");
    ASSERT_TRUE(tmux.WaitFor("▀▀▀▀▀▀▀▀")) << "title picture, which the viewer reads through its own bit";
    tmux.SendKeys({"Space"});
    ASSERT_NO_FATAL_FAILURE(testsupport::RegisterAndStartBankExam(tmux, name));
    for (int question = 1; question <= 5; ++question) {
      ASSERT_TRUE(tmux.WaitFor("Frage: " + std::to_string(question) + " - 5")) << name << question;
      tmux.SendLiteral("1");
      tmux.SendKeys({"Enter"});
      ASSERT_TRUE(tmux.WaitFor("RICHTIG ? (J/N)")) << name << question;
      tmux.SendLiteral("j");
    }
    ASSERT_TRUE(tmux.WaitFor("SAPIENTRON-AUSWERTUNG")) << name;
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT")) << name;
  }
  const auto users = deploytest::ScrambledLinesIn(inst.Path(), "USERSN.DAX");
  EXPECT_EQ(users, (std::vector<std::string>{"Lena          pw", "Timo          pw"}));
  EXPECT_EQ(deploytest::ScrambledLinesIn(inst.Path(), "MASTER.DAX").size(), 2u);

  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(inst.Path())) names.push_back(e.path().filename());
  for (const char* made : {"LENA.FEH", "TIMO.FEH"})
    EXPECT_NE(std::find(names.begin(), names.end(), made), names.end()) << made;
  auto expectTheInstallationsOwnersAndModes = [&](const char* when) {
    struct stat st;
    ASSERT_EQ(::stat(inst.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02771u) << when;
    EXPECT_EQ(st.st_uid, 0u) << when;
    for (const std::string& name : names) {
      ASSERT_EQ(::lstat(inst.File(name).c_str(), &st), 0) << name << " " << when;
      EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
      EXPECT_TRUE(st.st_uid == 0 || st.st_uid == kService) << name << " belongs to " << st.st_uid << " " << when;
      EXPECT_EQ(st.st_gid, group) << name << " " << when;
      EXPECT_EQ(st.st_mode & 07777, name == "SAPIENTRON.INI" ? 0640u : 0660u) << name << " " << when;
    }
  };
  expectTheInstallationsOwnersAndModes("after the exams");
  // What the learners wrote belongs to the suite's account.
  for (const char* replaced : {"USERSN.DAX", "MASTER.DAX", "LENA.FEH", "TIMO.FEH"}) {
    struct stat st;
    ASSERT_EQ(::stat(inst.File(replaced).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kService) << replaced;
  }

  // Each learner tries every file directly; the script names what worked.
  std::map<std::string, std::string> before;
  for (const std::string& name : names) before[name] = inst.Read(name);
  for (const auto& [uid, learner] : learners) {
    std::string script = "cd '" + inst.Path() + "' || exit 9\n";
    for (const std::string& name : names)
      script += "f='" + name + "'\n"
                "cat \"$f\" >/dev/null 2>&1 && echo \"cat $f\"\n"
                "chmod 0666 \"$f\" 2>/dev/null && echo \"chmod $f\"\n"
                "(: >> \"$f\") 2>/dev/null && echo \">> $f\"\n"
                "rm -f \"$f\" 2>/dev/null && echo \"rm $f\"\n";
    script += "touch NEU.DAX 2>/dev/null && echo 'touch NEU.DAX'\nexit 0\n";
    std::vector<std::string> argv = testsupport::AsAccount(uid);
    argv.insert(argv.end(), {"/bin/sh", "-c", script});
    auto o = deploytest::Execute(argv);
    EXPECT_EQ(o.status, 0) << learner << o.err;
    EXPECT_EQ(o.out, "") << learner << " could:\n" << o.out;
  }
  for (const std::string& name : names) EXPECT_EQ(inst.Read(name), before[name]) << name;
  EXPECT_FALSE(inst.Exists("NEU.DAX"));
  expectTheInstallationsOwnersAndModes("after the learners' attempts");
}

TEST_F(InstalledSuite, ADirectoryThatIsNotNewOrEmptyOrABadCommandIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> prepare;  // given the directory
    std::vector<std::string> options;
    int status;
    const char* message;
  };
  const std::string root = Root();
  // Status 1 stands for a directory or group that is refused, 2 for a wrong call, which prints the
  // usage. The results log is written as master.dax in small letters and must still be taken for
  // an installation, not just for some other file.
  const std::vector<Case> cases = {
      {"HoldsAnInstallation", [&](const std::string& d) { ASSERT_EQ(CreateInstallation(root, d, {}).status, 0); },
       {"--demo"}, 1, "enthält bereits eine SAPIENTRON-Installation"},
      {"HoldsAResultsLogOnly", [](const std::string& d) { std::ofstream(d + "/master.dax") << "x"; }, {}, 1,
       "enthält bereits eine SAPIENTRON-Installation"},
      {"HoldsAnotherFile", [](const std::string& d) { std::ofstream(d + "/notiz.txt") << "x"; }, {}, 1,
       "ist nicht leer"},
      {"UnknownGroup", [](const std::string&) {}, {"--gruppe", "keine-solche-gruppe"}, 1, "gibt es nicht"},
      {"UnknownOption", [](const std::string&) {}, {"--unbekannt"}, 2, "Aufruf: sapientron-neu"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.prepare(dir.Path());
    // Taken after prepare, so that only changes made by the refused command count.
    const auto before = Contents(dir.Path());
    struct stat st;
    ASSERT_EQ(::stat(dir.Path().c_str(), &st), 0);
    auto o = CreateInstallation(root, dir.Path(), c.options);
    EXPECT_EQ(o.status, c.status) << c.name << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << o.err;
    EXPECT_EQ(Contents(dir.Path()), before) << c.name;
    struct stat after;
    ASSERT_EQ(::stat(dir.Path().c_str(), &after), 0);
    // The mode is compared too, since a set-up that stopped halfway could have changed it without
    // adding a file.
    EXPECT_EQ(after.st_mode, st.st_mode) << c.name;
  }
  // A directory that is not there is not made when the command is refused.
  TempDir parent;
  // The group has to be checked before the directory is made, otherwise an empty one would remain.
  EXPECT_EQ(CreateInstallation(root, parent.File("klasse"), {"--gruppe", "keine-solche-gruppe"}).status, 1);
  EXPECT_FALSE(fs::exists(parent.File("klasse")));
}

// A "protected" installation where another account rules is none: that
// account could change the directory's modes, or rename and plant files in
// it, whatever modes the installation gets.  Refused, naming what, and
// nothing is made.
TEST_F(InstalledSuite, ATargetThatIsALinkOrThatAnotherAccountRulesIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another account";
  constexpr uid_t kOther = 47161;
  struct Case {
    const char* name;
    // Prepares inside parent and gives the target to name.
    std::function<std::string(const TempDir& parent)> prepare;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"LinkToAnEmptyDirectory",
       [](const TempDir& p) {
         fs::create_directory(p.File("echt"));
         fs::create_directory_symlink(p.File("echt"), p.File("klasse"));
         return p.File("klasse");
       },
       "ist ein symbolischer Link"},
      {"LinkToAnotherAccountsDirectory",
       [](const TempDir& p) {
         fs::create_directory(p.File("fremd"));
         EXPECT_EQ(::chown(p.File("fremd").c_str(), kOther, kOther), 0);
         fs::create_directory_symlink(p.File("fremd"), p.File("klasse"));
         return p.File("klasse");
       },
       "ist ein symbolischer Link"},
      {"EmptyDirectoryOfAnotherAccount",
       [](const TempDir& p) {
         fs::create_directory(p.File("klasse"));
         EXPECT_EQ(::chown(p.File("klasse").c_str(), kOther, kOther), 0);
         return p.File("klasse");
       },
       "gehört dem Konto 47161"},
      {"NewDirectoryInsideAnotherAccountsDirectory",
       [](const TempDir& p) {
         fs::create_directory(p.File("fremd"));
         EXPECT_EQ(::chown(p.File("fremd").c_str(), kOther, kOther), 0);
         return p.File("fremd") + "/klasse";
       },
       "gehört dem Konto 47161"},
  };
  for (const Case& c : cases) {
    TempDir parent;
    const std::string target = c.prepare(parent);
    auto before = [&] {
      std::vector<std::string> names;
      for (auto& e : fs::recursive_directory_iterator(parent.Path())) names.push_back(e.path());
      std::sort(names.begin(), names.end());
      return names;
    };
    const auto was = before();
    auto o = CreateInstallation(Root(), target, {"--demo"});
    EXPECT_EQ(o.status, 1) << c.name << o.out;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.name << o.err;
    EXPECT_NE(o.err.find(target), std::string::npos) << c.name << o.err;
    EXPECT_EQ(before(), was) << c.name;
  }
}

TEST_F(InstalledSuite, EveryInstallationGetsItsOwnOverviewPasswordAndKeepsTheDefaultKey) {
  // A default-constructed object holds the built-in values, with no settings file read.
  const services::Settings defaults;
  std::set<std::string> passwords;
  for (int i = 0; i < 3; ++i) {
    TempDir inst;
    auto made = CreateInstallation(Root(), inst.Path(), {});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string printed = deploytest::PrintedPassword(made.out);
    EXPECT_EQ(printed.size(), 8u) << made.out;
    EXPECT_NE(printed, defaults.overviewPassword);
    EXPECT_NE(made.out.find("Schlüssel"), std::string::npos) << made.out;
    EXPECT_NE(made.out.find("bleibt die Vorgabe"), std::string::npos) << made.out;
    passwords.insert(printed);
    // What the trainer reads there.
    const services::Settings read = deploytest::SettingsIn(inst.Path());
    // The password shown to the teacher and the one in the settings file must be the same, or the
    // printed one would open nothing.
    EXPECT_EQ(read.overviewPassword, printed);
    EXPECT_EQ(read.scrambleKey, defaults.scrambleKey);
    EXPECT_EQ(read.mixConstant, defaults.mixConstant);
  }
  // A set drops duplicates, so three entries mean three different passwords.
  EXPECT_EQ(passwords.size(), 3u);
}

TEST_F(InstalledSuite, AKeyOfItsOwnScramblesTheLetterheadsAnewAndTheResultsLogWithIt) {
  TempDir inst;
  auto made = CreateInstallation(Root(), inst.Path(), {"--demo", "--neuer-schluessel"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_NE(made.out.find("eigenen, neuen Schlüssel"), std::string::npos) << made.out;
  const services::Settings defaults;
  const services::Settings read = deploytest::SettingsIn(inst.Path());
  EXPECT_NE(read.scrambleKey, defaults.scrambleKey);
  EXPECT_NE(read.mixConstant, defaults.mixConstant);
  // The key is new but as long as the default one.
  EXPECT_EQ(read.scrambleKey.size(), defaults.scrambleKey.size());
  // The letterhead reads as the demo's does with the default key.
  const auto demo = deploytest::ScrambledLinesIn(Root() + "/share/sapientron/demo", "FIKAT.CHR");
  // An unreadable file gives an empty list, and two empty lists would be equal below; the minimum
  // rules that out.
  EXPECT_GE(demo.size(), 13u);
  EXPECT_EQ(deploytest::ScrambledLinesIn(inst.Path(), "FIKAT.CHR"), demo);
  // Same text, different bytes: the file was scrambled again with the new key and not merely
  // copied.
  EXPECT_NE(inst.Read("FIKAT.CHR"), ReadFile(Root() + "/share/sapientron/demo/FIKAT.CHR"));
  auto run = deploytest::SitExam(Root() + "/bin/sapi_5a", inst);
  // Reads the log with the settings of inst, so it passes only if the trainer scrambled its line
  // with the new key.
  deploytest::ExpectExamLogged(run, inst);
}

TEST_F(InstalledSuite, AnEmptyBankIsFilledFromItsExampleFileAndThenExamined) {
  TempDir inst;
  ASSERT_EQ(CreateInstallation(Root(), inst.Path(), {}).status, 0);
  // Before the import the trainer finds no questions.
  auto empty = RunScripted(Root() + "/bin/sapi_5a", inst, testsupport::TitleKey());
  ASSERT_FALSE(empty.screens.empty()) << empty.errorOutput;
  EXPECT_TRUE(empty.Final().Contains("FRAGEN.DAX ist ohne Inhalt")) << empty.Final().Row(12);
  // The teacher adds a second question after the example record of
  // THEMA1.ASC and starts the import.
  const std::string example = inst.Read("THEMA1.ASC");
  // Makes sure that the example starts with a record header, so that appending it to itself gives
  // two whole records.
  ASSERT_EQ(example.rfind("# 1 \r\n", 0), 0u) << example.substr(0, 20);
  // SitExam asks for questions 1 and 2, so one record would not be enough. Both copies have the
  // header "# 1", yet they must become two questions.
  inst.Write("THEMA1.ASC", example + example);
  auto import = RunScripted(Root() + "/bin/sapientron-wandler", inst, "Enter\nEnter\n");
  // Each question takes a fixed 1439 bytes, so two give 2878.
  EXPECT_EQ(inst.Read("FRAGEN.DAX").size(), 2u * 1439u) << import.errorOutput;
  EXPECT_EQ(inst.Read("THEMEN.DAX"), "2   1    Thema 1\r\n");
  auto run = deploytest::SitExam(Root() + "/bin/sapi_5a", inst);
  deploytest::ExpectExamLogged(run, inst);
  // Its main picture does not claim to be the demo.
  ASSERT_FALSE(run.screens.empty());
  EXPECT_FALSE(run.screens[0].Contains("Demo-Installation")) << run.screens[0].Row(17);
  EXPECT_TRUE(run.screens[0].Contains("P R Ü F U N G S T R A I N E R"));
}

}  // namespace
