#include "console/runtime.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

#include "console/scripted.h"
#include "console/state.h"
#include "console/terminal.h"
#include "services/commandline.h"
#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"

namespace console {

using detail::State;

void Install(std::unique_ptr<Backend> backend) {
  auto& s = State();
  // The old backend goes first, while the state its destructor may use is still whole.
  s.backend.reset();
  // Made afresh in place: assigning a new state would build the whole of
  // it on the stack first and copy it.
  std::destroy_at(&s);
  ::new (static_cast<void*>(&s)) detail::ConsoleState;
  // Must come last: the rebuild above would destroy a backend stored earlier.
  s.backend = std::move(backend);
}

std::unique_ptr<Backend> BackendFromEnvironment() {
  // An empty variable counts as unset, and secure_getenv returns null in a set-user-ID program.
  if (const char* keys = ::secure_getenv("SAPIENTRON_KEYS"); keys && *keys) return ScriptedBackend::FromEnvironment();
  return OpenTerminalBackend();
}

// Needs an installed backend; ask HasBackend first.
Backend& CurrentBackend() { return *State().backend; }
bool HasBackend() { return State().backend != nullptr; }

namespace {
std::string g_exitMessage;
}

void SetExitMessage(const std::string& text) { g_exitMessage = text; }

void Finish() {
  auto& s = State();
  // A second call ends here, so the messages below appear once per installed backend.
  if (!s.backend) return;
  s.backend->Finish(s.screen);
  s.backend.reset();
  if (!g_exitMessage.empty()) {
    std::string utf8 = services::Cp437ToUtf8(g_exitMessage);
    std::fprintf(stderr, "%s\n", utf8.c_str());
    g_exitMessage.clear();
  }
  // Links planted where data files should be were left alone; whoever
  // looks after the installation must hear of them.
  for (const std::string& path : services::RefusedLinks())
    std::fprintf(stderr, "%s\n", services::RefusedLinkMessage(path).c_str());
}

int RunProgram(const std::function<int()>& body) {
  int status = kExitNormal;
  try {
    Install(BackendFromEnvironment());
    status = body();
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    Finish();
    std::fprintf(stderr, "%s: %s\n", services::CalledName().c_str(),
                 services::Cp437ToUtf8(services::ErrorText(services::kOutOfMemory)).c_str());
    return 70;
  } catch (const std::exception& e) {
    // A fault of the program itself; the library's text (English) helps
    // whoever looks into it.
    Finish();
    std::fprintf(stderr, "%s: interner Fehler: %s\n", services::CalledName().c_str(), e.what());
    return 70;
  }
  services::CloseAllFiles();
  Finish();
  return status;
}

bool TerminalSize(int& rows, int& cols) { return HasBackend() && CurrentBackend().TerminalSize(rows, cols); }

void WriteToTerminal(std::string_view bytes) {
  if (HasBackend()) CurrentBackend().WriteToTerminal(bytes);
}

void RepaintTerminal() {
  if (HasBackend()) CurrentBackend().RepaintAll();
}

int TerminalColours() { return HasBackend() ? CurrentBackend().Colours() : 0; }

bool TerminalPixelSize(int& width, int& height) { return HasBackend() && CurrentBackend().TerminalPixelSize(width, height); }

std::string QueryTerminal(std::string_view query, const std::function<bool(std::string_view)>& answered, int timeoutMs) {
  return HasBackend() ? CurrentBackend().QueryTerminal(query, answered, timeoutMs) : std::string();
}

std::string ProgramDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the length it returns bounds the string.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<std::size_t>(n));
  auto slash = path.rfind('/');
  // "/opt/x/menu" gives "/opt/x"; "/menu" gives "", which still works once the caller appends "/"
  // and a name.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SuiteProgramPath(std::string_view name) {
  std::string beside = ProgramDirectory() + "/" + std::string(name);
  if (::access(beside.c_str(), X_OK) == 0) return beside;
  auto here = services::FindFile(name);
  if (!here) return {};
  std::string path = "./" + *here;
  return ::access(path.c_str(), X_OK) == 0 ? path : std::string{};
}

int RunChildProgram(const std::string& programName, const std::vector<std::string>& args) {
  // A name containing a slash is used as it stands, without a search.
  std::string path = programName.find('/') != std::string::npos ? programName : SuiteProgramPath(programName);
  if (path.empty() || ::access(path.c_str(), X_OK) != 0) return -1;
  // The arguments are CP437 texts (a picture name from GRAFIK.DAX); the
  // command line of the system is UTF-8.
  std::vector<std::string> argv{path};
  for (const auto& a : args) argv.push_back(services::Cp437ToUtf8(a));
  if (!HasBackend()) return -1;
  detail::Present();
  int rc = CurrentBackend().RunChild(argv);
  detail::Present();
  return rc;
}

}  // namespace console
