// Prints two measurements, each against a baseline of the same run:
//  1. the trainer's CPU use while it waits at the main screen in a real
//     terminal (tmux) for 10 s, as a share of one core (goal: under 1 %);
//  2. scrambling a 64 MiB file (read, transform, atomic replace) as a ratio
//     to copying that file through the same read and write path (goal: at
//     most 2).
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "services/filecrpt.h"
#include "services/files.h"
#include "services/settings.h"
#include "support.h"
#include "tmux.h"

namespace {

double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  auto close = s.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(s.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double Seconds(const std::function<void()>& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  using testsupport::TmuxSession;
  if (TmuxSession::Available()) {
    testsupport::TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a");
    if (!testsupport::TitleKey().empty() && tmux.WaitFor("Taste")) tmux.SendKeys({"Space"});
    if (tmux.WaitFor("MENÜAUSWAHL")) {
      int pid = tmux.ProgramPid();
      double cpu0 = CpuSeconds(pid);
      auto t0 = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(10));
      double cpu = CpuSeconds(pid) - cpu0;
      double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      std::printf("idle trainer at the main screen: %.3f s CPU in %.1f s = %.2f %% of a core (goal < 1 %%)\n", cpu,
                  wall, 100 * cpu / wall);
    } else {
      std::printf("idle trainer: the main screen did not appear\n");
    }
  } else {
    std::printf("idle trainer: tmux is not installed, skipped\n");
  }

  testsupport::TempDir dir;
  if (::chdir(dir.Path().c_str()) != 0) return 1;
  std::string data(64u << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 13);
  services::ReplaceFile("MASTER.DAX", data);
  const std::string key = services::GetSettings().scrambleKey;
  double copy = Seconds([] {
    auto content = services::ReadWholeFile("MASTER.DAX");
    services::ReplaceFile("COPY.DAX", *content);
  });
  double scramble = Seconds([&] { services::ScrambleFile("MASTER.DAX", key); });
  std::printf("scramble 64 MiB: %.3f s, copy: %.3f s, ratio %.2f (goal <= 2)\n", scramble, copy, scramble / copy);
  return 0;
}
