// How often the programs wake while they wait: every waiting state of the
// trainer, klausur, konfig, the tools and savga in a private tmux server of
// its own at 80 x 25, with the context switches of the program (voluntary
// and not) counted over a 10 s window while nothing is typed.  The states
// are reached first, then all windows run at the same time, so the whole
// run takes about 10 s more than the way there.  A program that sleeps
// until something happens wakes once a second where it shows a clock and
// never where nothing moves; the baseline is a bare ncurses program
// blocked in getch, measured in the same window.
// Goal: at most 2 wakeups a second in every state.
// Run: build/bin/bench_idle [seconds [part of a state's name]]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "tmux.h"
#include "trainer/results/resultslog.h"
#include "viewer/pcxencode.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

// Keys sent (tmux names, "=text" for literal text), then a text the screen
// must show before the next step.
struct Step {
  std::vector<std::string> keys;
  std::string waitFor;
};

struct WaitingState {
  std::string name;
  std::string program;  // in build/bin, run in the installation
  std::string arguments;
  std::vector<Step> steps;
  bool clock = false;           // the state shows a running clock
  bool childOfProgram = false;  // measure the program the program started (the viewer under the trainer)
};

// The context switches of a process so far, or -1 when it is gone.
long ContextSwitches(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long total = 0;
  int found = 0;
  while (std::getline(status, line)) {
    for (const char* field : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
      if (line.rfind(field, 0) == 0) {
        total += std::atol(line.c_str() + std::string(field).size());
        ++found;
      }
    }
  }
  return found == 2 ? total : -1;
}

int FirstChild(int pid) {
  int child = 0;
  std::ifstream("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children") >> child;
  return child;
}

// A picture for the viewer: 640 x 480 in 16 colours, bands of colour.
std::string Picture() {
  viewer::PcxPicture p;
  p.width = 640;
  p.height = 480;
  p.pixels.resize(640u * 480u);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) p.pixels[static_cast<std::size_t>(y * 640 + x)] = static_cast<std::uint8_t>((x / 40 + y / 30) % 16);
  for (int c = 0; c < 16; ++c)
    p.headerPalette[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(c * 16), static_cast<std::uint8_t>(255 - c * 16),
                                                    static_cast<std::uint8_t>(c * 7)};
  return viewer::EncodePcx(p);
}

// The installation every state starts from: the fixture of the tests, the
// tools' screens, a picture, the user's manual and a
// results log of 30 lines of the learner "anna" (a full LISTE page; the
// trainer registers the name as "Anna").
void WriteInstallation(const TempDir& dir) {
  testsupport::WriteFixtureInstallation(dir);
  dir.Write("asci.scr", testsupport::ScreenImageBytes(static_cast<char>(0xB0), 0x19));
  dir.Write("fueger.scr", testsupport::ScreenImageBytes(static_cast<char>(0xB2), 0x1A));
  dir.Write("BILD.PCX", Picture());
  std::string manual;
  for (int i = 1; i <= 60; ++i) manual += "Bedienung, Zeile " + std::to_string(i) + "\r\n";
  dir.Write("BEDIENG.DAX", manual);
  std::string log;
  for (int i = 0; i < 30; ++i)
    log += trainer::FormatLogLine({"Anna", "24.03.95", "10:42", "THEMA 3", " 20", "00:12:07", " 3 ", " 17", "2"}) +
           "\r\n";
  char here[4096];
  if (!::getcwd(here, sizeof here) || ::chdir(dir.Path().c_str()) != 0) return;
  services::ReloadSettings();
  services::WriteScrambled("MASTER.DAX", log, services::GetSettings().scrambleKey);
  if (::chdir(here) != 0) std::perror("chdir");
}

// The trainer from its title picture to its main screen; on to the new
// learner "anna", registered and logged in; on to the first question of a
// GESAMTPRÜFUNG.
std::vector<Step> ToMainScreen() { return {{{}, "Taste"}, {{"Space"}, "MENÜAUSWAHL MIT ←→ CURSORTASTEN"}}; }
std::vector<Step> ToLoggedIn() {
  auto steps = ToMainScreen();
  steps.insert(steps.end(), {{{"Enter"}, "Name:"},
                             {{"=anna", "Enter"}, "Paßwort"},
                             {{"=pw", "Enter"}, "EINGETRAGEN WERDEN"},
                             {{"j"}, "MENÜAUSWAHL MIT ←→ CURSORTASTEN"}});
  return steps;
}
std::vector<Step> ToQuestion() {
  auto steps = ToLoggedIn();
  steps.insert(steps.end(), {{{"Right"}, "GESAMTPRÜFUNG"}, {{"Enter"}, "5 Fragen"}, {{"Enter"}, "Frage: 1 - 5"}});
  return steps;
}
std::vector<Step> Then(std::vector<Step> steps, std::vector<Step> more) {
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

std::vector<WaitingState> States() {
  return {
      {"trainer: title picture (savga)", "sapi_5a", "", {{{}, "Taste"}}, false, true},
      {"trainer: main menu", "sapi_5a", "", ToMainScreen(), true},
      {"trainer: PRÜFUNG menu open", "sapi_5a", "", Then(ToMainScreen(), {{{"Right"}, "GESAMTPRÜFUNG"}}), true},
      {"trainer: name of the login", "sapi_5a", "", Then(ToMainScreen(), {{{"Enter"}, "Name:"}})},
      {"trainer: registration question", "sapi_5a", "",
       Then(ToMainScreen(),
            {{{"Enter"}, "Name:"}, {{"=anna", "Enter"}, "Paßwort"}, {{"=pw", "Enter"}, "EINGETRAGEN WERDEN"}})},
      {"trainer: size of the exam", "sapi_5a", "",
       Then(ToLoggedIn(), {{{"Right"}, "GESAMTPRÜFUNG"}, {{"Enter"}, "5 Fragen"}}), true},
      {"trainer: question with its clock", "sapi_5a", "", ToQuestion(), true},
      {"trainer: calculator", "sapi_5a", "", Then(ToQuestion(), {{{"F2"}, "RECHNER"}}), true},
      {"trainer: explanation of a question", "sapi_5a", "", Then(ToQuestion(), {{{"F1"}, "Taste drücken !"}}), true},
      {"trainer: quit question", "sapi_5a", "", Then(ToQuestion(), {{{"Escape"}, "WIRKLICH BEENDEN"}}), true},
      {"trainer: LISTE page", "sapi_5a", "",
       Then(ToLoggedIn(), {{{"Right", "Right"}, "STATISTIK"}, {{"Down", "Enter"}, "THEMA 3"}})},
      {"trainer: STATISTIK", "sapi_5a", "",
       Then(ToLoggedIn(), {{{"Right", "Right"}, "STATISTIK"}, {{"Down", "Down", "Enter"}, "24.03.95 - 24.03.95"}})},
      {"trainer: user's manual", "sapi_5a", "",
       Then(ToMainScreen(), {{{"Left", "Left"}, "MENÜAUSWAHL"}, {{"Enter"}, "Bedienung, Zeile 1"}})},
      {"klausur: topic menu", "klausur", "", {{{}, "F1"}}},
      {"konfig: menu", "konfig", "", {{{}, "SAPIENTRON - KONFIGURATION"}}},
      {"ascii: main screen", "ascii", "", {{{}, "F1-ASCII-DATEIEN"}}},
      {"wandler: question to start", "wandler", "", {{{}, "LINKEN = [RETURN]"}}},
      {"fueger: main screen", "fueger", "", {{{}, "▓▓▓▓"}}},
      {"fueger: message", "fueger", "", {{{}, "▓▓▓▓"}, {{"F2"}, "ABBRUCH MIT [ESC]"}}},
      {"savga: picture", "savga", "BILD", {{{}, "▀▀▀"}}},
  };
}

struct Running {
  WaitingState state;
  std::unique_ptr<TempDir> dir;
  std::unique_ptr<TmuxSession> tmux;
  int pid = -1;
  long before = -1;
  std::vector<std::string> screenBefore;  // a clock must have moved on it
  std::string fault;  // the step that did not come
};

bool Reach(Running& r) {
  for (const Step& step : r.state.steps) {
    for (const std::string& k : step.keys) {
      if (!k.empty() && k[0] == '=')
        r.tmux->SendLiteral(k.substr(1));
      else
        r.tmux->SendKeys({k});
    }
    if (!step.waitFor.empty() && !r.tmux->WaitFor(step.waitFor)) {
      r.fault = "\"" + step.waitFor + "\" did not appear; the screen:";
      for (const std::string& row : r.tmux->Capture()) r.fault += "\n    " + row;
      return false;
    }
  }
  // Whatever the way there started (a menu's opening, the reveal) is over.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int program = r.tmux->ProgramPid();
  r.pid = r.state.childOfProgram ? FirstChild(program) : program;
  if (r.pid <= 0) r.fault = "no process";
  return r.pid > 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double window = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 10.0;
  if (!TmuxSession::Available()) {
    std::printf("bench_idle: tmux is not installed; nothing measured (NOT met)\n");
    return 1;
  }
  std::vector<Running> runs;
  // The baseline: a bare ncurses program blocked in getch.
  {
    Running base;
    base.state = {"baseline: bare ncurses in getch", "bench_bare_curses", "", {{{}, "bereit"}}};
    runs.push_back(std::move(base));
  }
  const std::string only = argc > 2 ? argv[2] : "";
  for (auto& s : States()) {
    if (s.name.find(only) == std::string::npos) continue;
    Running r;
    r.state = s;
    runs.push_back(std::move(r));
  }
  std::printf("reaching %zu waiting states, each in its own tmux server at 80 x 25 ...\n", runs.size());
  std::fflush(stdout);
  for (Running& r : runs) {
    r.dir = std::make_unique<TempDir>();
    WriteInstallation(*r.dir);
    std::string command = testsupport::BinDir() + "/" + r.state.program;
    if (!r.state.arguments.empty()) command += " " + r.state.arguments;
    r.tmux = std::make_unique<TmuxSession>(r.dir->Path(), command);
    Reach(r);
  }

  for (Running& r : runs) {
    if (r.pid <= 0) continue;
    r.screenBefore = r.tmux->Capture();
    r.before = ContextSwitches(r.pid);
  }
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(window));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::printf("context switches of each program over %.1f s with no key (all windows at the same time)\n", seconds);
  bool allMet = true;
  for (Running& r : runs) {
    const long after = r.pid > 0 ? ContextSwitches(r.pid) : -1;
    if (r.fault.empty() && (after < 0 || r.before < 0)) r.fault = "the program ended";
    if (r.fault.empty() && r.state.clock && r.tmux->Capture() == r.screenBefore) r.fault = "the clock stood still";
    const bool baseline = r.state.program == "bench_bare_curses";
    if (!r.fault.empty()) {
      std::printf("%-36s %s\n", r.state.name.c_str(), r.fault.c_str());
      if (!baseline) bench::Verdict(r.state.name + ": wakeups per second", -1, 2, true);
      allMet = false;
      continue;
    }
    const double perSecond = static_cast<double>(after - r.before) / seconds;
    std::printf("%-36s %6ld switches = %5.2f / s%s\n", r.state.name.c_str(), after - r.before, perSecond,
                r.state.clock ? "  (a clock on the screen)" : "");
    if (!baseline)
      allMet = bench::Verdict(r.state.name + ": wakeups per second (baseline: bare ncurses in getch)", perSecond, 2,
                              true) &&
               allMet;
  }
  return allMet ? 0 : 1;
}
