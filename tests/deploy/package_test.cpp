// The Debian package: built with cpack, installed into a scratch root with
// its own empty package database (dpkg --root, never the machine's own
// /usr), used from there, and removed whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "deploytest.h"

namespace {

namespace fs = std::filesystem;
using deploytest::Execute;
using testsupport::TempDir;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// The package built with cpack into work; empty (after a failure) when
// none came out.
std::string BuildPackage(const TempDir& work) {
  auto built = deploytest::InstallFromBuild(
      {SAPIENTRON_CPACK, "--config", std::string(SAPIENTRON_BUILD_DIR) + "/CPackConfig.cmake", "-G", "DEB", "-B", work.Path()},
      work.Path());
  EXPECT_EQ(built.status, 0) << built.out << built.err;
  std::string deb;
  for (auto& e : fs::directory_iterator(work.Path()))
    if (e.path().extension() == ".deb") deb = e.path();
  EXPECT_FALSE(deb.empty()) << built.out;
  return deb;
}

TEST(DebianPackage, InstallsIntoAScratchRootSitsAnExamAndIsRemovedWhole) {
  if (::access("/usr/bin/dpkg", X_OK) != 0) GTEST_SKIP() << "no dpkg on this machine";
  if (::geteuid() != 0) GTEST_SKIP() << "dpkg --root installs as the superuser only";
  TempDir work;
  const std::string deb = BuildPackage(work);
  ASSERT_FALSE(deb.empty());

  // The dependencies come from the libraries the programs use; each of them
  // is a package this machine, where the programs run, has installed.
  auto depends = Execute({"/usr/bin/dpkg-deb", "-f", deb, "Depends"});
  ASSERT_EQ(depends.status, 0) << depends.err;
  // The exam paper: cairo, pango and the faces it is set in.
  for (const char* package : {"libncursesw6", "libcairo2", "libpangocairo-1.0-0", "fonts-dejavu-core"})
    EXPECT_NE(depends.out.find(package), std::string::npos) << package << ": " << depends.out;
  // The browser front end speaks TLS through OpenSSL's libssl.
  if (SAPIENTRON_WEB_INSTALLED) {
    EXPECT_NE(depends.out.find("libssl3"), std::string::npos) << depends.out;
  }
  std::istringstream list(depends.out);
  for (std::string item; std::getline(list, item, ',');) {
    std::istringstream words(item);
    std::string name;
    words >> name;
    auto status = Execute({"/usr/bin/dpkg-query", "-W", "-f=${Status}", name});
    EXPECT_EQ(status.out, "install ok installed") << name;
  }

  TempDir root;
  fs::permissions(root.Path(), fs::perms(0755));  // as / is, for the web server's account
  fs::create_directories(root.File("var/lib/dpkg/info"));
  fs::create_directories(root.File("var/lib/dpkg/updates"));
  std::ofstream(root.File("var/lib/dpkg/status")).flush();
  std::ofstream(root.File("var/lib/dpkg/available")).flush();
  // The scratch database knows none of the libraries the machine has.
  const std::vector<std::string> dpkg = {"/usr/bin/dpkg", "--root=" + root.Path(), "--log=/dev/null",
                                         "--force-depends"};
  auto with = [&](std::vector<std::string> args) {
    std::vector<std::string> argv = dpkg;
    argv.insert(argv.end(), args.begin(), args.end());
    return Execute(argv);
  };
  auto installed = with({"-i", deb});
  ASSERT_EQ(installed.status, 0) << installed.out << installed.err;
  auto files = with({"-L", "sapientron"});
  ASSERT_EQ(files.status, 0) << files.err;
  int count = 0;
  for (const std::string& path : Lines(files.out)) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(root.Path() + path))) << path;
    ++count;
  }
  EXPECT_GT(count, 40);
  for (const char* path : {"/usr/bin/sapi_5a", "/usr/bin/sapientron-neu", "/usr/lib/sapientron/savga",
                           "/usr/share/sapientron/demo/FRAGEN.DAX", "/usr/share/doc/sapientron/README.md",
                           "/usr/share/doc/sapientron/copyright", "/usr/share/doc/sapientron/changelog.gz",
                           "/usr/share/man/man1/sapientron-neu.1.gz"})
    EXPECT_TRUE(fs::exists(root.Path() + path)) << path;
  // The browser front end, when it was built with its page.
  for (const char* path : {"/usr/bin/sapientron-web", "/usr/lib/sapientron/sapientron-web",
                           "/usr/lib/sapientron/web/index.html", "/usr/lib/sapientron/web/xterm.js",
                           "/usr/share/man/man1/sapientron-web.1.gz", "/usr/lib/systemd/system/sapientron-web@.service",
                           "/usr/share/doc/sapientron/examples/sapientron-web.conf"})
    EXPECT_EQ(fs::exists(root.Path() + path), SAPIENTRON_WEB_INSTALLED != 0) << path;
  // Its service as systemd sees it in the unpacked package.
  if (SAPIENTRON_WEB_INSTALLED && ::access("/usr/bin/systemd-analyze", X_OK) == 0) {
    auto verified = Execute({"/usr/bin/systemd-analyze", "verify", "--man=no", "--recursive-errors=no",
                             "--root=" + root.Path(), "sapientron-web@srv-sapientron-klasse7a.service"});
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  }

  TempDir inst;
  auto made = deploytest::CreateInstallation(root.File("usr"), inst.Path(), {"--demo"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto run = deploytest::SitExam(root.File("usr/bin/sapi_5a"), inst);
  deploytest::ExpectExamLogged(run, inst);
  if (SAPIENTRON_WEB_INSTALLED)
    deploytest::ExpectPageAndTrainerServed(root.File("usr/bin/sapientron-web"), root.File("usr/lib/sapientron"), inst);

  auto removed = with({"-r", "sapientron"});
  ASSERT_EQ(removed.status, 0) << removed.out << removed.err;
  // Only the package database is left; the installation made with the
  // package belongs to its users and stays.
  for (auto& e : fs::recursive_directory_iterator(root.Path())) {
    const std::string path = e.path().string().substr(root.Path().size());
    EXPECT_TRUE(path == "/var" || path == "/var/lib" || path.starts_with("/var/lib/dpkg")) << path;
  }
  EXPECT_TRUE(inst.Exists("MASTER.DAX"));
}

// What Debian expects of a package, as its own checker sees it: a copyright
// file in the machine-readable format that names the terminal widget's
// licence, a changelog, and not one error or warning of lintian.
TEST(DebianPackage, LintianFindsNoErrorOrWarning) {
  if (::access("/usr/bin/lintian", X_OK) != 0) GTEST_SKIP() << "lintian is not installed (scripts/deps.sh)";
  TempDir work;
  const std::string deb = BuildPackage(work);
  ASSERT_FALSE(deb.empty());
  auto checked = Execute({"/usr/bin/lintian", "--tag-display-limit", "0", deb}, work.Path());
  std::vector<std::string> faults;
  for (const std::string& line : Lines(checked.out))
    if (line.starts_with("E: ") || line.starts_with("W: ")) faults.push_back(line);
  EXPECT_EQ(faults, std::vector<std::string>{}) << checked.out;
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;

  TempDir unpacked;
  ASSERT_EQ(Execute({"/usr/bin/dpkg-deb", "-x", deb, unpacked.Path()}).status, 0);
  const std::string doc = unpacked.Path() + "/usr/share/doc/sapientron/";
  const std::string copyright = testsupport::ReadPath(doc + "copyright");
  EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos) << copyright;
  if (SAPIENTRON_WEB_INSTALLED) {
    EXPECT_NE(copyright.find("Files: usr/lib/sapientron/web/xterm.js usr/lib/sapientron/web/xterm.css\n"
                             "Copyright: 2017-2019, The xterm.js authors"),
              std::string::npos)
        << copyright;
    EXPECT_NE(copyright.find("\nLicense: Expat\n Permission is hereby granted"), std::string::npos);
  }
  auto changelog = Execute({"/bin/zcat", doc + "changelog.gz"});
  EXPECT_TRUE(changelog.out.starts_with("sapientron (" SAPIENTRON_VERSION ") ")) << changelog.out;
}

}  // namespace
