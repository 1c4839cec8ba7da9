// The service of the package: its unit passes systemd's own check in a
// scratch root that holds the server where the package puts it, it keeps
// the hardening it promises, and the options of the example file are
// options the server takes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "options.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;

const std::string kUnit = std::string(SAPIENTRON_SOURCE_DIR) + "/package/sapientron-web@.service";
const std::string kExample = std::string(SAPIENTRON_SOURCE_DIR) + "/package/sapientron-web.conf";

// The lines of a file that are not comments, in order.
std::vector<std::string> Settings(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(WebService, TheUnitPassesSystemdAnalyzeVerify) {
  if (::access("/usr/bin/systemd-analyze", X_OK) != 0) GTEST_SKIP() << "no systemd-analyze (Debian package systemd)";
  ASSERT_TRUE(fs::exists(kUnit));
  testsupport::TempDir root;
  fs::create_directories(root.File("usr/lib/systemd/system"));
  fs::create_directories(root.File("usr/bin"));
  fs::copy_file(kUnit, root.File("usr/lib/systemd/system/sapientron-web@.service"));
  fs::copy_file(testsupport::BinDir() + "/sapientron-web", root.File("usr/bin/sapientron-web"));
  const std::string out = root.File("verify.out");
  const std::string command = "/usr/bin/systemd-analyze verify --man=no --recursive-errors=no --root=" + root.Path() +
                              " sapientron-web@srv-sapientron-klasse7a.service >" + out + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << testsupport::ReadPath(out);
  EXPECT_EQ(testsupport::ReadPath(out), "");

  // The same check finds a fault: the server missing where the unit looks.
  fs::remove(root.File("usr/bin/sapientron-web"));
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_NE(testsupport::ReadPath(out).find("sapientron-web"), std::string::npos);
}

TEST(WebService, TheUnitIsHardenedAndServesAsTheNamedAccount) {
  const auto unit = Settings(kUnit);
  for (const char* line : {"NoNewPrivileges=yes", "ProtectSystem=strict", "ReadWritePaths=%f", "PrivateTmp=yes",
                           "WorkingDirectory=%f", "EnvironmentFile=/etc/sapientron-web/%i.conf",
                           "ExecStart=sapientron-web --benutzer ${BENUTZER} $OPTIONEN"})
    EXPECT_TRUE(Has(unit, line)) << line;
  // No User= and no Group=: root starts it, the server itself becomes
  // the account after it has read its key and listens.
  for (const auto& line : unit) EXPECT_FALSE(line.starts_with("User=") || line.starts_with("Group=")) << line;
}

TEST(WebService, TheExampleOptionsAreTakenByTheServer) {
  const auto example = Settings(kExample);
  int options = 0;
  for (const auto& line : example) {
    if (line.starts_with("BENUTZER=")) {
      EXPECT_NE(line, "BENUTZER=root");
    }
    if (!line.starts_with("OPTIONEN=")) continue;
    ++options;
    std::istringstream words(line.substr(9));
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    const auto parsed = web::ParseOptions(args);
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->Tls());
  }
  EXPECT_EQ(options, 1);
}

}  // namespace
