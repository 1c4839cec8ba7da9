// A real terminal: a new user logs in through the menu with real keys, in a
// private tmux server at 80 x 25.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "services/cp437.h"
#include "services/filecrpt.h"
#include "services/settings.h"
#include "support.h"
#include "tmux.h"

namespace {

using testsupport::TempDir;
using testsupport::TmuxSession;

// The first child process of a process, or 0.
int FirstChild(int pid) {
  int child = 0;
  std::ifstream("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children") >> child;
  return child;
}

// Whether a process has ended within five seconds (a zombie has ended too;
// its new parent reaps it).
bool EndsWithinFiveSeconds(int pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    if (!(stat >> number >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool ScreenHas(TmuxSession& tmux, const std::string& text) {
  for (const auto& row : tmux.Capture())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(ShellTerminal, NewUserLogsInThroughTheMenu) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a");
  if (!testsupport::TitleKey().empty()) {
    ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
    tmux.SendKeys({"Space"});
  }
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));

  // Before the login: PRÜFUNG, Alt+G picks GESAMTPRÜFUNG, and letting go of
  // Alt runs it: the login request.
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitFor("GESAMTPRÜFUNG"));
  tmux.SendKeys({"M-g"});
  ASSERT_TRUE(tmux.WaitFor("Bitte geben Sie zuerst im Menü ANMELDUNG Ihren Namen ein !"));
  auto cells = tmux.CaptureCells();
  EXPECT_EQ(cells[2][8].ch, "╔");
  EXPECT_EQ(cells[3][10].fg, 15);  // bright white on red
  EXPECT_EQ(cells[3][10].bg, 1);
  tmux.SendKeys({"Space"});
  ASSERT_TRUE(tmux.WaitFor("STICHWORTE"));
  EXPECT_FALSE(ScreenHas(tmux, "Bitte geben Sie zuerst"));

  // ANMELDUNG: a name with an umlaut (typed over a first try that Alt+C
  // clears), a password, and the registration answered with j.
  tmux.SendKeys({"Left"});
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Name:"));
  tmux.SendLiteral("xyz");
  ASSERT_TRUE(tmux.WaitFor("xyz"));
  tmux.SendKeys({"M-c"});
  for (int i = 0; i < 50 && ScreenHas(tmux, "xyz"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ScreenHas(tmux, "xyz"));
  tmux.SendLiteral("jürgen");
  ASSERT_TRUE(tmux.WaitFor("jürgen"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Paßwort:"));
  tmux.SendLiteral("pw");
  ASSERT_TRUE(tmux.WaitFor("**"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("BENUTZER IST NICHT EINGETRAGEN"));
  tmux.SendLiteral("j");
  for (int i = 0; i < 100 && ScreenHas(tmux, "EINGETRAGEN"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ScreenHas(tmux, "Name:"));

  // The user file holds the new user, and the exam command no longer asks
  // for the login.
  services::Settings defaults;
  std::string users = dir.Read("USERSN.DAX");
  services::ScrambleBytes(users, defaults.scrambleKey, defaults.mixConstant);
  EXPECT_EQ(users, "Jürgen        pw\r\n"_cp);
  tmux.SendKeys({"Right"});
  ASSERT_TRUE(tmux.WaitFor("GESAMTPRÜFUNG"));
  tmux.SendKeys({"M-g"});
  EXPECT_FALSE(tmux.WaitFor("Bitte geben Sie zuerst", 1.5));
}

// A terminal of 8 colours and 64 colour pairs (screen, linux, xterm) has no
// pair of its own for black on black: the hidden password field stays
// black, and the dark grey shadow is neither the terminal's default
// colours nor bold.
TEST(ShellTerminal, BlackOnBlackOnAnEightColourTerminal) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), "TERM=screen " + testsupport::BinDir() + "/sapi_5a");
  if (!testsupport::TitleKey().empty()) {
    ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
    tmux.SendKeys({"Space"});
  }
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Name:"));
  tmux.SendLiteral("otto");
  ASSERT_TRUE(tmux.WaitFor("otto"));
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitFor("Paßwort:"));
  auto cells = tmux.CaptureCells();
  ASSERT_GE(cells.size(), 9u);
  for (int col = 41; col <= 48; ++col) {
    const auto& cell = cells[7][static_cast<std::size_t>(col - 1)];
    EXPECT_TRUE(cell.ch == " " || cell.fg == 0) << col << ": " << cell.ch << " fg " << cell.fg;
    EXPECT_EQ(cell.bg, 0) << col;
  }
  const auto& shadow = cells[7][50];  // (8, 51), right of the password box
  EXPECT_EQ(shadow.bg, 0);
  EXPECT_NE(shadow.fg, -1);
  EXPECT_FALSE(shadow.bold);
}

// A crash (an abort from a failed check or an unhandled exception, a memory
// fault) gives the terminal back before the program ends.
TEST(ShellTerminal, CrashGivesTheTerminalBack) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int sig : {SIGABRT, SIGSEGV}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a");
    if (!testsupport::TitleKey().empty()) {
      ASSERT_TRUE(tmux.WaitFor("Taste"));
      tmux.SendKeys({"Space"});
    }
    ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL"));
    ::kill(tmux.ProgramPid(), sig);
    EXPECT_EQ(tmux.WaitForExit(), 128 + sig);
    EXPECT_FALSE(ScreenHas(tmux, "MENÜAUSWAHL"));
  }
}

// The picture viewer never outlives the trainer: whether the trainer is
// ended by a signal it handles or killed outright, the viewer it waits for
// ends with it, and the terminal is given back.
TEST(ShellTerminal, TheViewerEndsWithTheTrainer) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (testsupport::TitleKey().empty()) GTEST_SKIP() << "no viewer built";
  for (int sig : {SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    testsupport::WriteFixtureInstallation(dir);
    // The shell stays after the trainer, as a login shell would: nothing
    // but the trainer's end can end the viewer.
    TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a; sleep 8");
    ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
    const int trainer = tmux.ProgramPid();
    ASSERT_GT(trainer, 0);
    const int viewer = FirstChild(trainer);
    ASSERT_GT(viewer, 0) << "the viewer runs as the trainer's child";
    ::kill(trainer, sig);
    EXPECT_TRUE(EndsWithinFiveSeconds(viewer)) << "viewer " << viewer << " still runs";
  }
}

// A program whose parent is gone ends, also where no parent-death signal
// reaches it (a setgid viewer): here the viewer's parent is a plain
// process that is killed outright.
TEST(ShellTerminal, AProgramWhoseParentIsGoneEnds) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v perl >/dev/null") != 0) GTEST_SKIP() << "perl is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), "perl -e 'if (fork) { sleep 30 } else { exec \"" + testsupport::BinDir() +
                                   "/savga\", \"NOPE\" }'; sleep 8");
  ASSERT_TRUE(tmux.WaitFor("Taste")) << "the viewer's message";
  const int parent = tmux.ProgramPid();
  const int viewer = FirstChild(parent);
  ASSERT_GT(viewer, 0);
  ::kill(parent, SIGKILL);
  EXPECT_TRUE(EndsWithinFiveSeconds(viewer)) << "viewer " << viewer << " still runs";
}

// A window larger than 80 x 25 shows the screen in its middle; one shrunk
// below 80 x 25 shows a notice instead of a cut-off screen, and the whole
// screen comes back when it grows again.
TEST(ShellTerminal, WindowSizes) {
  if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  TmuxSession tmux(dir.Path(), testsupport::BinDir() + "/sapi_5a", 100, 31);
  if (!testsupport::TitleKey().empty()) {
    ASSERT_TRUE(tmux.WaitFor("Taste")) << "title picture";
    tmux.SendKeys({"Space"});
  }
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  auto rows = tmux.Capture();
  ASSERT_GE(rows.size(), 28u);
  // Three rows above, ten columns left of the screen: its row 1 is row 4,
  // its row 25 is row 28.
  auto blank = [](const std::string& row) { return row.find_first_not_of(' ') == std::string::npos; };
  EXPECT_TRUE(blank(rows[2]));
  EXPECT_EQ(rows[3].find("ANMELDUNG"), 11u);
  EXPECT_EQ(rows[27].find("MENÜAUSWAHL"), 10u + 17u);  // a byte offset: "│" takes three
  EXPECT_TRUE(blank(rows[28]));

  tmux.Resize(70, 20);
  ASSERT_TRUE(tmux.WaitFor("Das Fenster ist zu klein: 70 x 20 Zeichen."));
  EXPECT_FALSE(ScreenHas(tmux, "MENÜAUSWAHL"));
  tmux.Resize(80, 25);
  ASSERT_TRUE(tmux.WaitFor("MENÜAUSWAHL MIT ←→ CURSORTASTEN"));
  EXPECT_FALSE(ScreenHas(tmux, "zu klein"));
  EXPECT_EQ(tmux.Capture()[0].find("ANMELDUNG"), 1u);
}

// A terminal of 80 x 24 that honours the request to grow (xterm with its
// window operations allowed) becomes 80 x 25 and the trainer runs in it.
TEST(ShellTerminal, TwentyFourRowsGrowWhenTheTerminalHonoursTheRequest) {
  if (std::system("command -v xterm >/dev/null && command -v Xvfb >/dev/null") != 0)
    GTEST_SKIP() << "xterm and Xvfb are not installed";
  TempDir dir;
  testsupport::WriteFixtureInstallation(dir);
  // Xvfb picks a free display itself and names it.
  const std::string display = dir.File("display"), xpid = dir.File("xvfb.pid");
  ASSERT_EQ(std::system(("Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>" + display +
                         " >/dev/null 2>&1 & echo $! >" + xpid)
                            .c_str()),
            0);
  std::string number;
  for (int i = 0; i < 100 && number.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(display) >> number;
  }
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  const std::string trainerPid = dir.File("trainer.pid");
  const std::string command = "cd " + dir.Path() + " && DISPLAY=:" + number +
                              " xterm -xrm 'XTerm*allowWindowOps: true' -geometry 80x24 -e sh -c 'echo $$ >" +
                              trainerPid + "; LANG=C.UTF-8 exec " + testsupport::BinDir() + "/sapi_5a' & echo $! >" +
                              dir.File("xterm.pid");
  ASSERT_EQ(std::system(command.c_str()), 0);
  int pid = 0;
  for (int i = 0; i < 100 && pid == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream(trainerPid) >> pid;
  }
  ASSERT_GT(pid, 0);
  struct winsize ws {};
  for (int i = 0; i < 60 && ws.ws_row != 25; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    int fd = ::open(("/proc/" + std::to_string(pid) + "/fd/1").c_str(), O_RDONLY | O_NOCTTY);
    if (fd >= 0) {
      ::ioctl(fd, TIOCGWINSZ, &ws);
      ::close(fd);
    }
  }
  EXPECT_EQ(ws.ws_row, 25);
  EXPECT_EQ(ws.ws_col, 80);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(::kill(pid, 0), 0) << "the trainer refused the terminal";
  std::system(("kill $(cat " + dir.File("xterm.pid") + ") $(cat " + xpid + ") 2>/dev/null").c_str());
}

}  // namespace
