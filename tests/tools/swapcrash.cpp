/*
 * Starts a tool as a child process in a prepared directory and judges what the directory holds
 * afterwards. Each run goes through StartTool; CompleteRun, RunKilledAfter and RunUnder differ in
 * how they wait for the child and what they report. WriteInstallation has to fill the directory
 * before a run. CompleteRun has to come before Classify, because the states it records before and
 * after an undisturbed run are the only yardstick for a killed one.
 */
#include "swapcrash.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tooltest.h"

namespace swapcrash {

namespace {

const std::vector<std::string> kGenerationA = {"a1", "a2"};
const std::vector<std::string> kGenerationB = {"b1", "b2", "b3"};
const std::vector<std::string> kGenerationC = {"c1", "c2"};

std::string Optional(const testsupport::TempDir& dir, const std::string& name) {
  // An absent file reads as "(missing)", so a state comparison can tell it from a file that is
  // there but empty.
  return dir.Exists(name) ? dir.Read(name) : std::string("(missing)");
}

using Clock = std::chrono::steady_clock;

// The tool in scripted mode, started through the command of wrapper (empty:
// directly).
pid_t StartTool(const SwapTool& tool, const testsupport::TempDir& dir, const std::vector<std::string>& wrapper = {}) {
  dir.Write(".keys", tool.keys);
  std::vector<std::string> args = wrapper;
  args.push_back(testsupport::BinDir() + "/" + tool.name);
  // The pointers lead into the strings of args, so args must not change or go away before execvp
  // has used them.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child works inside dir, which is why the relative name .keys is enough. It leaves with
    // _exit, so buffers and exit handlers inherited from the test process do not run a second
    // time.
    if (::chdir(dir.Path().c_str()) != 0) ::_exit(126);
    ::setenv("SAPIENTRON_KEYS", ".keys", 1);
    ::unsetenv("SAPIENTRON_SCREEN");
    ::setenv("SAPIENTRON_TIME", "22.12.2026 09:00:00", 1);
    if (!std::freopen("/dev/null", "w", stderr)) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

}  // namespace

const std::vector<SwapTool>& SwapTools() {
  static const std::vector<SwapTool> tools = {
      {"wandler", "Enter\nEnter\n",
       [](const testsupport::TempDir& d) { d.Write("THEMA1.ASC", tooltest::ExchangeFile(kGenerationC)); }},
      {"fueger", "F1\ntext x\nEsc\n",
       [](const testsupport::TempDir& d) {
         d.Write("EINS.EXT", tooltest::QuestionFile(kGenerationC));
         d.Write("EINS.HLP", tooltest::HelpFile(kGenerationC));
       }},
  };
  return tools;
}

BankState ReadState(const testsupport::TempDir& dir) {
  return {Optional(dir, "FRAGEN.DAX"), Optional(dir, "HELP.DAX"),   Optional(dir, "THEMEN.DAX"),
          Optional(dir, "FRAGEN.ALT"), Optional(dir, "HELP.ALT"), dir.Exists("WECHSEL.DAX")};
}

void WriteInstallation(const testsupport::TempDir& dir, const SwapTool& tool) {
  tooltest::WriteToolInstallation(dir);
  dir.Write("FRAGEN.ALT", tooltest::QuestionFile(kGenerationA));
  dir.Write("HELP.ALT", tooltest::HelpFile(kGenerationA));
  dir.Write("FRAGEN.DAX", tooltest::QuestionFile(kGenerationB));
  dir.Write("HELP.DAX", tooltest::HelpFile(kGenerationB));
  dir.Write("THEMEN.DAX", "3   1    EINS\r\n");
  tool.writeInput(dir);
}

Expected CompleteRun(const SwapTool& tool) {
  testsupport::TempDir dir;
  WriteInstallation(dir, tool);
  Expected e;
  e.before = ReadState(dir);
  // The clock starts before the fork, so the measured time includes starting the process.
  const auto start = Clock::now();
  pid_t pid = StartTool(tool, dir);
  int status = 0;
  ::waitpid(pid, &status, 0);
  e.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  e.after = ReadState(dir);
  return e;
}

Found Classify(const BankState& found, const Expected& expected) {
  // The comparison covers all six fields. A new bank beside old backups, or a leftover WECHSEL.DAX
  // that the complete run does not leave, is therefore kBroken.
  if (found == expected.before) return Found::kWhollyOld;
  if (found == expected.after) return Found::kWhollyNew;
  return Found::kBroken;
}

bool RunKilledAfter(const SwapTool& tool, const testsupport::TempDir& dir, double seconds) {
  pid_t pid = StartTool(tool, dir);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (Clock::now() < deadline) {
    // With WNOHANG the call returns 0 while the tool still runs. Getting the pid back means it
    // ended by itself and is already reaped, so there is nothing left to kill.
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // The tool can still end between the last poll and the kill. Its own exit status then stays in
  // place, and the result is false.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int RunUnder(const std::vector<std::string>& wrapper, const SwapTool& tool, const testsupport::TempDir& dir) {
  pid_t pid = StartTool(tool, dir, wrapper);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A normal exit gives its code, a signal 128 plus its number: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void StartNextProgram(const testsupport::TempDir& dir) { testsupport::RunScripted("sapi_5a", dir, ""); }

}  // namespace swapcrash
