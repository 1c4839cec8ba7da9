// The printer target: what the setting names, when the printer counts as
// ready, and which bytes arrive where.
#include "services/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>
#include <thread>

#include "services/cp437.h"
#include "services/settings.h"
#include "support.h"

namespace {

using services::PrinterTarget;

TEST(PrinterTargetTest, SettingIsReadAsPathOrArgumentVector) {
  struct Case {
    const char* setting;
    PrinterTarget::Kind kind;
    std::string path;
    std::vector<std::string> argv;
  } cases[] = {
      {"", PrinterTarget::kNone, "", {}},
      {"   ", PrinterTarget::kNone, "", {}},
      {"|", PrinterTarget::kNone, "", {}},
      {"|   ", PrinterTarget::kNone, "", {}},
      {"/dev/usb/lp0", PrinterTarget::kPath, "/dev/usb/lp0", {}},
      {"  druck.prn ", PrinterTarget::kPath, "druck.prn", {}},
      {"|lp", PrinterTarget::kCommand, "", {"lp"}},
      {"| lp  -o raw ", PrinterTarget::kCommand, "", {"lp", "-o", "raw"}},
      {"|lp -d 'Raum 3' -t \"A;B\"", PrinterTarget::kCommand, "", {"lp", "-d", "Raum 3", "-t", "A;B"}},
      // Shell characters are plain characters of the arguments.
      {"|lp $(rm -rf x);echo", PrinterTarget::kCommand, "", {"lp", "$(rm", "-rf", "x);echo"}},
      {"|lp ''", PrinterTarget::kCommand, "", {"lp", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    PrinterTarget t = services::ParsePrinterTarget(c.setting);
    EXPECT_EQ(t.kind, c.kind);
    EXPECT_EQ(t.path, c.path);
    EXPECT_EQ(t.argv, c.argv);
  }
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = ::get_current_dir_name();
    ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override {
    ::unsetenv("SAPIENTRON_PRINTER");
    ::unsetenv("SAPIENTRON_PRINTER_UTF8");
    ::unsetenv("SAPIENTRON_PRINTER_TIMEOUT");
    services::ReloadSettings();
    if (old_) {
      (void)::chdir(old_);
      std::free(old_);
    }
  }
  void UsePrinter(const std::string& setting, bool utf8 = false) {
    UsePrinter(setting, utf8 ? "yes" : "no");
  }
  // utf8: the printer_utf8 setting, empty for none.
  void UsePrinter(const std::string& setting, const char* utf8) {
    ::setenv("SAPIENTRON_PRINTER", setting.c_str(), 1);
    ::setenv("SAPIENTRON_PRINTER_UTF8", utf8, 1);
    services::ReloadSettings();
  }
  testsupport::TempDir dir_;
  char* old_ = nullptr;
};

TEST_F(PrinterTest, ReadyWhenTheTargetCanBeReached) {
  ::mkdir(dir_.File("readonly").c_str(), 0555);
  struct Case {
    std::string setting;
    int port;
    bool ready;
  } cases[] = {
      {"", 1, false},
      {dir_.File("druck.prn"), 1, true},       // made on the first printout
      {"druck.prn", 1, true},                  // relative to the program directory
      {dir_.File("druck.prn"), 2, false},      // only the first port has a printer
      {dir_.File("fehlt/druck.prn"), 1, false},
      {"/dev/null", 1, true},
      {"|cat", 1, true},
      {"|/bin/cat -u", 1, true},
      {"|sapientron-no-such-spooler", 1, false},
      {"|/nonexistent/lp", 1, false},
      {std::string("|").append(dir_.File("druck.prn")), 1, false},  // not a program
  };
  // Root may write into a read-only directory, so that case only counts
  // for other users.
  if (::geteuid() != 0) cases[0] = {dir_.File("readonly/druck.prn"), 1, false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    UsePrinter(c.setting);
    EXPECT_EQ(services::PrinterReady(c.port), c.ready);
    EXPECT_EQ(services::CheckPrinter(c.port), c.ready);
  }
  // The ready test prints nothing and makes no file.
  EXPECT_FALSE(dir_.Exists("druck.prn"));
}

TEST_F(PrinterTest, FileTargetGetsTheCp437BytesAppended) {
  UsePrinter(dir_.File("druck.prn"));
  const std::string first = "PRÜFUNGSDAUER: ═══ ─\r\n"_cp;
  EXPECT_EQ(services::SendRaw(1, first), -1);
  EXPECT_EQ(services::SendRaw(1, services::kLaserReset), -1);
  EXPECT_EQ(dir_.Read("druck.prn"), first + "\x1b" "E");
  EXPECT_EQ(static_cast<unsigned char>(dir_.Read("druck.prn")[2]), 154);  // Ü as stored
}

TEST_F(PrinterTest, CommandTargetReceivesOnePrintoutOnItsInput) {
  const std::string text = "LEISTUNG: GUT ! ÄÜ\r\n"_cp;
  UsePrinter("|sh -c 'cat >> " + dir_.File("spool.txt") + "'");
  EXPECT_EQ(services::SendRaw(1, text), -1);
  EXPECT_EQ(dir_.Read("spool.txt"), text);
  // Asked for UTF-8, the command gets the text converted, control codes kept.
  dir_.Remove("spool.txt");
  UsePrinter("|sh -c 'cat >> " + dir_.File("spool.txt") + "'", true);
  EXPECT_EQ(services::SendRaw(1, text + "\x1b" "E"), -1);
  EXPECT_EQ(dir_.Read("spool.txt"), "LEISTUNG: GUT ! ÄÜ\r\n\x1b" "E");
}

// Without printer_utf8 a command (a spooler) gets UTF-8 and a device or
// file CP437; set, the setting decides for every target.
TEST_F(PrinterTest, CharacterSetFollowsTheTargetUnlessTheSettingIsSet) {
  const std::string text = "PRÜFUNG ═─\r\n"_cp;
  const std::string asUtf8 = "PRÜFUNG ═─\r\n";
  const std::string command = "|sh -c 'cat >> " + dir_.File("out.txt") + "'";
  const std::string file = dir_.File("out.txt");
  struct Case {
    std::string target;
    const char* utf8;
    bool expectUtf8;
  } cases[] = {
      {command, "", true}, {file, "", false},     {"/dev/null", "", false},
      {command, "no", false}, {command, "yes", true}, {file, "yes", true}, {file, "no", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " printer_utf8=" + c.utf8);
    UsePrinter(c.target, c.utf8);
    EXPECT_EQ(services::PrintsUtf8(services::ParsePrinterTarget(c.target)), c.expectUtf8);
    if (c.target == "/dev/null") continue;
    dir_.Remove("out.txt");
    EXPECT_EQ(services::SendRaw(1, text), -1);
    EXPECT_EQ(dir_.Read("out.txt"), c.expectUtf8 ? asUtf8 : text);
  }
}

TEST_F(PrinterTest, StreamKeepsOneCommandRunForSeveralWrites) {
  UsePrinter("|sh -c 'cat > " + dir_.File("tape.txt") + "'");
  {
    services::PrinterStream tape(1);
    ASSERT_TRUE(tape.IsOpen());
    EXPECT_EQ(tape.Write("        12.00\r\n"), -1);
    EXPECT_EQ(tape.Write("      +  3.00\r\n"), -1);
    EXPECT_TRUE(tape.Close());
  }
  // One run with "cat >": a second run would have overwritten the first line.
  EXPECT_EQ(dir_.Read("tape.txt"), "        12.00\r\n      +  3.00\r\n");
}

TEST_F(PrinterTest, FailuresAreNotReportedAsSuccess) {
  struct Case {
    std::string setting;
    std::size_t length;
  } cases[] = {
      {"", 10},
      {dir_.File("fehlt/druck.prn"), 10},
      {"|sapientron-no-such-spooler", 10},
      {"|false", 10},                // the command refused the printout
      {"|sh -c 'exit 3'", 10},
      {"|true", 1 << 20},            // the command went away without reading
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    UsePrinter(c.setting);
    int taken = services::SendRaw(1, std::string(c.length, 'x'));
    EXPECT_NE(taken, -1);
    EXPECT_GE(taken, 0);
    EXPECT_LT(taken, static_cast<int>(c.length));
  }
}

// Whether a process still runs (a zombie that nobody reaps does not).
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// A printer command that does not take its printout and end within
// printer_timeout seconds is ended, with everything it started, and the
// printout counts as not printed.
TEST_F(PrinterTest, CommandPastItsTimeIsEndedAndCountsAsNotPrinted) {
  const std::string pids = dir_.File("pids");
  struct Case {
    std::string what;
    std::string script;  // writes the pids to end into pids
    std::size_t length;
  } cases[] = {
      {"takes the printout, never ends", "cat > /dev/null; echo $$ > " + pids + "; exec sleep 1000", 100},
      {"never reads", "echo $$ > " + pids + "; exec sleep 1000", 1 << 20},
      {"waits for a child of its own", "sleep 1000 & echo $$ $! > " + pids + "; wait", 100},
      {"ignores the request to end", "trap '' TERM; echo $$ > " + pids + "; while :; do sleep 1; done", 100},
  };
  ::setenv("SAPIENTRON_PRINTER_TIMEOUT", "0.5", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir_.Remove("pids");
    UsePrinter("|sh -c '" + c.script + "'");
    auto printing = std::async(std::launch::async, [&] { return services::SendRaw(1, std::string(c.length, 'x')); });
    // A guard against the old hang, not a measure of speed: the command is
    // given far longer than its limit before the test ends it itself.
    const bool returned = printing.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    std::vector<pid_t> started;
    std::ifstream in(pids);
    for (pid_t pid; in >> pid;) started.push_back(pid);
    if (!returned) {
      ADD_FAILURE() << "the printer command was not ended";
      for (pid_t pid : started) ::kill(pid, SIGKILL);
    }
    const int taken = printing.get();
    EXPECT_NE(taken, -1);
    EXPECT_LT(taken, static_cast<int>(c.length));
    ASSERT_FALSE(started.empty());
    // A process of the group that got its signal may take a moment to go.
    for (pid_t pid : started) {
      for (int i = 0; i < 100 && Running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      EXPECT_FALSE(Running(pid)) << pid;
    }
  }
  ::unsetenv("SAPIENTRON_PRINTER_TIMEOUT");
  // A command that ends in time is not cut short by the limit.
  UsePrinter("|sh -c 'sleep 0.2; cat > " + dir_.File("spool.txt") + "'");
  EXPECT_EQ(services::SendRaw(1, "LEISTUNG\r\n"), -1);
  EXPECT_EQ(dir_.Read("spool.txt"), "LEISTUNG\r\n");
}

TEST_F(PrinterTest, PrinterKindIsTheFirstItemOfPrinterDax) {
  EXPECT_FALSE(services::ReadPrinterKind().has_value());
  struct Case {
    const char* content;
    const char* kind;
    bool laser;
  } cases[] = {
      {"L\r\n", "L", true},       {"l\r\n", "l", true},     {"  L , matrix\r\n", "L", true},
      {"M\r\n", "M", false},      {"m", "m", false},        {"X\r\nL\r\n", "X", false},
      {"", "", false},            {"LASER\r\n", "LASER", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    dir_.Write("PRINTER.DAX", c.content);
    auto kind = services::ReadPrinterKind();
    ASSERT_TRUE(kind.has_value());
    EXPECT_EQ(*kind, c.kind);
    EXPECT_EQ(services::IsLaserPrinter(*kind), c.laser);
  }
}

}  // namespace
