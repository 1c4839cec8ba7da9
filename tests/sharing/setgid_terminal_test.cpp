// The recommended shared set-up in a real terminal: the data belong to the
// installation's group, the trainer is installed setgid to it, and a
// learner outside the group registers through the trainer while he can
// read nothing of the data himself.  The environment cannot switch the
// setgid trainer to scripted mode or change its scrambling key.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "services/filecrpt.h"
#include "services/settings.h"
#include "services/strings.h"
#include "support.h"
#include "tmux.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::TmuxSession;

constexpr gid_t kGroup = 47140;
constexpr uid_t kLearner = 47141;

TEST(SetgidTrainer, ALearnerOutsideTheGroupRegistersOnlyThroughTheTrainer) {
  if (!testsupport::CanActAsOtherAccounts()) GTEST_SKIP() << "needs root and setpriv";
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  if (testsupport::NoSetIdPrograms(dir)) GTEST_SKIP() << "temporary directory mounted nosuid";
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("MASTER.DAX", "");
  dir.Write("USERSN.DAX", "");
  for (const char* program : {"sapi_5a", "savga"})
    fs::copy_file(testsupport::BinDir() + "/" + program, dir.File(program));
  // As the README sets it up.
  for (auto& e : fs::directory_iterator(dir.Path())) {
    ASSERT_EQ(::chown(e.path().c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(e.path().c_str(), 0660), 0);
  }
  for (const char* program : {"sapi_5a", "savga"}) ASSERT_EQ(::chmod(dir.File(program).c_str(), 02755), 0);
  ASSERT_EQ(::chown(dir.Path().c_str(), 0, kGroup), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 02771), 0);

  std::string learner;
  for (const auto& word : testsupport::AsAccount(kLearner)) learner += word + " ";
  ASSERT_NE(std::system(("cd " + dir.Path() + " && " + learner + "cat USERSN.DAX 2>/dev/null").c_str()), 0)
      << "the learner reads the user file himself";
  TmuxSession tmux(dir.Path(), learner + "env SAPIENTRON_KEYS=/nirgends SAPIENTRON_SCRAMBLE_KEY=abcdef ./sapi_5a");
  ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
  tmux.SendKeys({"Space"});
  ASSERT_EQ(testsupport::RegisterInTrainer(tmux, "lena", "pw"), "");
  for (int i = 0; i < 100 && dir.Read("USERSN.DAX").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  // Scrambled with the key of the installation, not the environment's.
  std::string users = dir.Read("USERSN.DAX");
  services::Settings defaults;
  services::ScrambleBytes(users, defaults.scrambleKey, defaults.mixConstant);
  EXPECT_EQ(services::SplitLines(users), (std::vector<std::string>{"Lena          pw"}));
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("USERSN.DAX").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kLearner);
  EXPECT_EQ(st.st_gid, kGroup);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
}

}  // namespace
