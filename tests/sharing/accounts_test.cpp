// Several real accounts in one installation (as root: numeric ids through
// setpriv, no entries in the account database needed).  Three learners in
// a setgid group directory register and sit an exam each; and a program
// installed setgid takes no SAPIENTRON_* override from the environment and
// starts nothing with the raised group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "services/filecrpt.h"
#include "services/settings.h"
#include "services/strings.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RunResult;
using testsupport::RunScripted;
using testsupport::TempDir;

constexpr gid_t kGroup = 47110;  // the installation's group

using testsupport::AsAccount;

// A mode and group for every file below dir, as an administrator sets up
// a shared installation.
void ShareWithGroup(const TempDir& dir, mode_t dirMode, mode_t fileMode) {
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), dirMode), 0);
  for (auto& e : fs::directory_iterator(dir.Path())) {
    ASSERT_EQ(::chown(e.path().c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(e.path().c_str(), fs::is_directory(e.path()) ? dirMode : fileMode), 0);
  }
}

std::vector<std::string> PlainLines(const TempDir& dir, const std::string& name) {
  std::string data = dir.Read(name);
  services::Settings defaults;
  services::ScrambleBytes(data, defaults.scrambleKey, defaults.mixConstant);
  return services::SplitLines(data);
}

// Register, then GESAMTPRÜFUNG with the first size; the evaluation is
// logged.
std::string ExamKeys(const std::string& user) {
  return testsupport::TitleKey() + "Enter\ntext " + user + "\nEnter\ntext pw\nEnter\ntext j\nRight\nEnter\nEnter\n" +
         "text 1\ntext j\ntext 1\ntext j\ntext 1\ntext j\ntext 2\ntext j\ntext 2\ntext j\nsnapshot\n";
}

TEST(SharedInstallation, ThreeAccountsRegisterAndAreAllLogged) {
  if (!testsupport::CanActAsOtherAccounts()) GTEST_SKIP() << "needs root and setpriv to act as three accounts";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  // The programs beside the data, where every account can run them.
  for (const char* program : {"sapi_5a", "savga"})
    fs::copy_file(testsupport::BinDir() + "/" + program, dir.File(program));
  ShareWithGroup(dir, 02770, 0660);
  for (const char* program : {"sapi_5a", "savga"}) ASSERT_EQ(::chmod(dir.File(program).c_str(), 0755), 0);

  // Learners' sessions give the group what they give themselves.
  mode_t oldMask = ::umask(007);
  const std::vector<std::string> users = {"Anna", "Bernd", "Carla"};
  std::vector<RunResult> runs;
  for (std::size_t i = 0; i < users.size(); ++i)
    runs.push_back(RunScripted(dir.File("sapi_5a"), dir, ExamKeys(users[i]), "22.12.2026 09:00:00", {},
                               AsAccount(47111 + static_cast<uid_t>(i), std::to_string(kGroup))));
  ::umask(oldMask);

  for (std::size_t i = 0; i < users.size(); ++i) {
    ASSERT_FALSE(runs[i].screens.empty()) << users[i] << runs[i].errorOutput;
    EXPECT_TRUE(runs[i].screens[0].Contains("AUSWERTUNG")) << users[i] << "\n" << runs[i].screens[0].Row(24);
    EXPECT_FALSE(runs[i].screens[0].Contains("NICHT")) << users[i] << "\n" << runs[i].screens[0].Row(24);
  }
  auto accounts = PlainLines(dir, "USERSN.DAX");
  auto log = PlainLines(dir, "MASTER.DAX");
  ASSERT_EQ(accounts.size(), 3u);
  ASSERT_EQ(log.size(), 3u);
  for (std::size_t i = 0; i < users.size(); ++i) {
    EXPECT_TRUE(accounts[i].starts_with(users[i] + " ")) << accounts[i];
    EXPECT_TRUE(log[i].starts_with(users[i] + " ")) << log[i];
  }
  // Every file stays the group's to read and write; nothing half-written
  // is left.
  for (auto& e : fs::directory_iterator(dir.Path())) {
    struct stat st {};
    ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
    const std::string name = e.path().filename();
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    if (name == "sapi_5a" || name == "savga") continue;
    EXPECT_EQ(st.st_gid, kGroup) << name;
    EXPECT_EQ(st.st_mode & 0660, 0660u) << name << " " << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(name.find(".sapi-"), std::string::npos) << name;
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

// The probe stands in for a program of the suite; installed setgid to the
// installation's group, or setuid and setgid to the suite's account, it
// reads SAPIENTRON.INI there, which its account cannot, and no environment
// override reaches it.  In a directory of the learner's own it keeps no
// raised rights.
TEST(SharedInstallation, SetIdProgramsIgnoreTheEnvironmentAndStartChildrenWithoutRaisedRights) {
  if (!testsupport::CanActAsOtherAccounts()) GTEST_SKIP() << "needs root and setpriv to install a set-id program";
  constexpr uid_t kLearner = 47121;
  constexpr uid_t kService = 47122;  // the suite's own account
  struct Case {
    uid_t owner;
    mode_t mode;
    bool learnersDirectory;
    const char* raised;
    bool iniPrinter;  // the setting from SAPIENTRON.INI, else the environment's
  } cases[] = {{0, 02755, false, "raised", true},
               {kService, 06755, false, "raised", true},
               {kService, 06755, true, "plain", true},
               {0, 0755, false, "plain", false}};
  for (const Case& c : cases) {
    TempDir inst, bin;
    if (testsupport::NoSetIdPrograms(bin)) GTEST_SKIP() << "temporary directory mounted nosuid";
    ASSERT_EQ(::chmod(bin.Path().c_str(), 0755), 0);
    const std::string out = bin.File("out");
    ASSERT_TRUE(fs::create_directory(out));
    ASSERT_EQ(::chown(out.c_str(), kLearner, kLearner), 0);
    ASSERT_EQ(::chmod(out.c_str(), 0777), 0);  // the probe writes there with whatever rights it has
    const std::string probe = bin.File("probe");
    fs::copy_file(PRIVILEGE_PROBE, probe);
    ASSERT_EQ(::chown(probe.c_str(), c.owner, kGroup), 0);
    ASSERT_EQ(::chmod(probe.c_str(), c.mode), 0);

    const std::string iniPrinter = "|/bin/sh -c \"echo $(id -u) $(id -g) > " + out + "/printer\"";
    inst.Write("SAPIENTRON.INI", "printer = " + iniPrinter + "\n");
    if (c.learnersDirectory) {
      ASSERT_EQ(::chown(inst.Path().c_str(), kLearner, kLearner), 0);
      ASSERT_EQ(::chown(inst.File("SAPIENTRON.INI").c_str(), kLearner, kLearner), 0);
    } else {
      ShareWithGroup(inst, 02750, 0640);
    }
    const std::string envPrinter = "|/bin/sh -c \"echo $(id -u) $(id -g) > " + out + "/printer\"; ";
    RunScripted(probe, inst, "", "", {{"PROBE_OUT", out}, {"SAPIENTRON_PRINTER", envPrinter}},
                AsAccount(kLearner));

    EXPECT_EQ(bin.Read("out/main"), std::string(c.raised) + "\n" + (c.iniPrinter ? iniPrinter : envPrinter) + "\n")
        << c.mode;
    // What the program started ran with the account's own user and group.
    const std::string own = std::to_string(kLearner) + " " + std::to_string(kLearner) + "\n";
    EXPECT_EQ(bin.Read("out/child"), own) << std::oct << c.mode;
    EXPECT_EQ(bin.Read("out/printer"), own) << std::oct << c.mode;
  }
}

// An account that cannot read SAPIENTRON.INI does not know the
// installation's keys and overview password: the trainer and the exchange
// program say so and end, instead of going on with the built-in ones, which
// would read the results log wrongly and scramble it wrongly at the next
// session end.  With the file readable, the same account runs them.
TEST(SharedInstallation, AnUnreadableSettingsFileStopsTheProgramsThatNeedIt) {
  if (!testsupport::CanActAsOtherAccounts()) GTEST_SKIP() << "needs root and setpriv to act as a learner";
  constexpr uid_t kLearner = 47131;
  std::string line = "Anna";
  for (const char* field : {"22.12.26", "09:00", "THEMA 1", " 5", "00:01:00", " 1 ", " 4", "2"}) {
    line.resize(line.size() < 14 ? 14 : (line.size() + 13) / 14 * 14, ' ');
    line += field;
  }
  std::string log = line + "\r\n";
  services::ScrambleBytes(log, "Anders", services::Settings{}.mixConstant);
  for (const mode_t iniMode : {0600, 0644}) {
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    dir.Write("SAPIENTRON.INI", "scramble_key = Anders\n");
    dir.Write("MASTER.DAX", log);
    for (const char* program : {"sapi_5a", "savga", "austausch"})
      fs::copy_file(testsupport::BinDir() + "/" + program, dir.File(program));
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    for (auto& e : fs::directory_iterator(dir.Path())) ASSERT_EQ(::chmod(e.path().c_str(), 0666), 0);
    for (const char* program : {"sapi_5a", "savga", "austausch"}) ASSERT_EQ(::chmod(dir.File(program).c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.File("SAPIENTRON.INI").c_str(), iniMode), 0);

    const RunResult trainer = RunScripted(dir.File("sapi_5a"), dir, testsupport::TitleKey() + "Esc\n", "22.12.2026 09:00:00",
                                          {}, AsAccount(kLearner));
    std::vector<std::string> exporter = AsAccount(kLearner);
    exporter.insert(exporter.end(), {"/bin/sh", "-c", "exec \"$0\" ergebnisse noten.csv"});
    const RunResult exported = RunScripted(dir.File("austausch"), dir, "", "22.12.2026 09:00:00", {}, exporter);
    const bool refused = iniMode == 0600;
    for (const RunResult* run : {&trainer, &exported}) {
      EXPECT_EQ(run->errorOutput.find("SAPIENTRON.INI ist nicht lesbar") != std::string::npos, refused)
          << run->errorOutput;
      EXPECT_EQ(run->status == 1, refused) << run->errorOutput;
    }
    EXPECT_EQ(dir.Exists("NOTEN.CSV"), !refused);
    if (!refused) {
      EXPECT_NE(dir.Read("NOTEN.CSV").find("Anna;22.12.2026;09:00;THEMA 1;5;00:01:00;1;4;;2"), std::string::npos);
    }
    EXPECT_EQ(dir.Read("MASTER.DAX"), log);
  }
}

}  // namespace
