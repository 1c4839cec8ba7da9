// Helpers of the deployment tests: commands run with their output kept, a
// suite installed into a scratch prefix, one exam sat in an installation,
// and the installation served to a browser.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "services/settings.h"
#include "support.h"

namespace deploytest {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs argv (argv[0] a path) in directory cwd with extra environment
// variables, no shell involved.
Outcome Execute(const std::vector<std::string>& argv, const std::string& cwd = ".",
                const std::map<std::string, std::string>& env = {});

// Runs a command that installs from this build (cmake --install, cpack).
// Each writes the build's install_manifest.txt, so tests running in
// parallel take turns.
Outcome InstallFromBuild(const std::vector<std::string>& argv, const std::string& cwd = ".");

// `cmake --install` of this build into prefix.
Outcome InstallInto(const std::string& prefix);

// sapientron-neu of the suite installed at root (a prefix) for a directory.
Outcome CreateInstallation(const std::string& root, const std::string& directory,
                           const std::vector<std::string>& options);

// What the programs find in dir: its settings, and the lines of a
// scrambled file read with them.
services::Settings SettingsIn(const std::string& dir);
std::vector<std::string> ScrambledLinesIn(const std::string& dir, const std::string& name);

// The overview password printed by sapientron-neu, or empty.
std::string PrintedPassword(const std::string& output);

// Starts the trainer at path in the installation dir, registers a learner
// "Prüfer", and sits a prepared exam of questions 1 and 2 answered right.
// The run takes a snapshot on the main screen first.
testsupport::RunResult SitExam(const std::string& trainer, const testsupport::TempDir& dir);

// Checks what SitExam must leave: the main screen, the evaluation, and
// the exam's one line in the results log of dir.
void ExpectExamLogged(const testsupport::RunResult& run, const testsupport::TempDir& dir);

// Starts the browser front end through server (an installed command) in
// the installation dir and checks what a browser gets there: the page's
// files as the build made them, and a session of the trainer installed in
// programs, up to its main menu.  The server ends at SIGTERM with status 0.
void ExpectPageAndTrainerServed(const std::string& server, const std::string& programs,
                                const testsupport::TempDir& dir);

}  // namespace deploytest
