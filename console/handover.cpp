#include "console/handover.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/runtime.h"
#include "console/scripted.h"
#include "services/cp437.h"
#include "services/files.h"
#include "services/privileges.h"

namespace console {

namespace {

// Writes a message to the restored terminal (the console is gone by then).
void TellOnTerminal(const std::string& cp437) {
  std::string text = services::Cp437ToUtf8(cp437);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

// A scripted run that was not itself started by another program of the
// suite: the successor needs a state file to continue the key script.
// It is made here and removed when the successor has ended, so the
// program waits for it instead of being replaced.
[[noreturn]] void HandOverScripted(const std::vector<std::string>& argv, const std::string& failureMessage,
                                   int failureStatus) {
  auto* scripted = dynamic_cast<ScriptedBackend*>(&CurrentBackend());
  char state[] = "/tmp/sapientron-script-XXXXXX";
  int fd = scripted ? ::mkstemp(state) : -1;
  if (fd >= 0) {
    std::string text = std::to_string(scripted->Position()) + " " + std::to_string(scripted->Now()) + "\n";
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) {
      ::unlink(state);
      fd = -1;
    }
  }
  Finish();
  if (fd < 0) {
    TellOnTerminal(failureMessage);
    throw ProgramExit{failureStatus};
  }
  pid_t pid = ::fork();
  if (pid == 0) {
    services::DropRaisedRights();
    ::setenv("SAPIENTRON_SCRIPT_STATE", state, 1);
    auto args = ArgumentVector(argv);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid > 0)
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  ::unlink(state);
  if (pid < 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
    TellOnTerminal(failureMessage);
    throw ProgramExit{failureStatus};
  }
  throw ProgramExit{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

}  // namespace

std::string KonfigPath() { return SuiteProgramPath(kKonfigProgram); }

void HandOver(const std::string& path, const std::vector<std::string>& args, const std::string& failureMessage,
              int failureStatus) {
  services::CloseAllFiles();
  if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
    // RunProgram gives the terminal back and then shows the message.
    SetExitMessage(failureMessage);
    throw ProgramExit{failureStatus};
  }
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  bool scripted = HasBackend() && CurrentBackend().Scripted();
  if (scripted && !::secure_getenv("SAPIENTRON_SCRIPT_STATE")) HandOverScripted(argv, failureMessage, failureStatus);
  // A scripted program started by another one leaves its script position in
  // the state file it was given; the successor reads it from there.
  Finish();
  // konfig gets raised rights only from its own set-id bits.
  services::DropRaisedRights();
  auto cargs = ArgumentVector(argv);
  ::execv(cargs[0], cargs.data());
  TellOnTerminal(failureMessage);
  throw ProgramExit{failureStatus};
}

void StartKonfig() {
  HandOver(KonfigPath(), {}, "KONFIG ist im Programmverzeichnis nicht vorhanden oder nicht startbar; "
                             "das Programm ist beendet."_cp,
           kExitNormal);
}

}  // namespace console
