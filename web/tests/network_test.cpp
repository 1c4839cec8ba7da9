// The web server on a school network: what it refuses to start with, the
// account it serves as, the names it answers to, the headers of its page,
// TLS, and a bounded share of memory whatever a client does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "serverharness.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using webtest::Client;
using webtest::ServerProcess;

std::string TestProgram() { return webtest::ServedBinDir() + "/web_testprogram"; }
std::string OwnOrigin(const ServerProcess& s) { return "http://127.0.0.1:" + std::to_string(s.Port()); }

struct Installation : testsupport::TempDir {
  Installation() { testsupport::WriteFixtureInstallation(*this); }
};

// A line of /proc/PID/status without its name: "Uid:" gives the real,
// effective, saved and file-system user.
std::string StatusField(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(name + ":")) {
      std::string value = line.substr(name.size() + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      value.erase(value.find_last_not_of(" \t") + 1);
      return value;
    }
  return "";
}

long PeakKb(pid_t pid) { return std::atol(StatusField(pid, "VmHWM").c_str()); }

pid_t SessionProgram(const ServerProcess& server) {
  std::smatch m;
  const std::string log = server.Log();
  return std::regex_search(log, m, std::regex(R"(Prozess (\d+))")) ? std::stoi(m[1]) : -1;
}

TEST(WebServerStart, RefusesWhatIsNotFitForANetwork) {
  const bool root = ::geteuid() == 0;
  const std::vector<std::string> account =
      root ? std::vector<std::string>{"--benutzer", webtest::ServerAccountOption()} : std::vector<std::string>{};
  auto with = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--listen", "127.0.0.1:0", "--programm", TestProgram()});
    args.insert(args.end(), account.begin(), account.end());
    return args;
  };
  Installation inst;
  webtest::GiveToServerAccount(inst.Path());
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"plain HTTP for the network", with({"--listen", "10.0.0.1:0"}), 2, "ohne TLS"},
      {"a certificate that is not there", with({"--zertifikat", inst.File("fehlt.pem"), "--schluessel", inst.File("fehlt.key")}),
       1, "Zertifikat"},
      {"an unknown account", {"--listen", "127.0.0.1:0", "--benutzer", "sapientron-kein-konto"}, 1, "Konto nicht gefunden"},
      {"root by name", {"--listen", "127.0.0.1:0", "--benutzer", "root"}, 1, "nicht als root"},
      {"root by number", {"--listen", "127.0.0.1:0", "--benutzer", "0:0"}, 1, "nicht als root"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto [status, err] = webtest::RunServer(inst.Path(), c.args);
    EXPECT_EQ(status, c.status) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
  if (root) {
    auto [status, err] = webtest::RunServer(inst.Path(), {"--listen", "127.0.0.1:0", "--programm", TestProgram()});
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("läuft nicht als root: mit --benutzer NAME"), std::string::npos) << err;
    // An installation the account cannot read is no installation to it,
    // but the message says what is wrong.
    Installation closed;
    std::tie(status, err) = webtest::RunServer(closed.Path(), with({}));
    EXPECT_EQ(status, 1) << err;
    EXPECT_TRUE(err.starts_with("sapientron-web: Das Verzeichnis " + closed.Path() +
                                " ist für das Konto des Servers nicht lesbar: "))
        << err;
  }
}

// Outside an installation it says what every program of the suite says
// there, in one line, and every learner would otherwise meet the
// administrator's error.
TEST(WebServerStart, RefusesADirectoryThatIsNoInstallation) {
  testsupport::TempDir empty;
  webtest::GiveToServerAccount(empty.Path());
  std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--programm", TestProgram()};
  if (::geteuid() == 0) args.insert(args.end(), {"--benutzer", webtest::ServerAccountOption()});
  auto [status, err] = webtest::RunServer(empty.Path(), args);
  EXPECT_EQ(status, 1);
  const auto trainer = testsupport::RunScripted("sapi_5a", empty, "");
  ASSERT_TRUE(trainer.errorOutput.starts_with("sapi_5a: ")) << trainer.errorOutput;
  EXPECT_EQ(err, "sapientron-web: " + trainer.errorOutput.substr(9));
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Started by root it is root no longer when it serves: user, group and
// group list are the account's, for the server and its sessions' programs.
TEST(WebServerStart, StartedByRootServesAsTheNamedAccountWithItsGroups) {
  if (::geteuid() != 0) GTEST_SKIP() << "starts the server as root";
  struct Case {
    std::string account, ids, groups, user, home;
  } cases[] = {
      {webtest::ServerAccountOption(), "47300", "47300", "47300", "/"},
      // From the account database: its group list as `id -G` gives it.
      {"nobody", "65534", "", "nobody", "/nonexistent"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.account);
    Installation inst;
    std::string groups;
    if (c.account == "nobody") {
      std::FILE* id = ::popen("id -G nobody", "r");
      char line[256] = {};
      ASSERT_TRUE(id && std::fgets(line, sizeof line, id));
      ::pclose(id);
      groups = line;
      groups.erase(groups.find_last_not_of('\n') + 1);
      ::lchown(inst.Path().c_str(), 65534, 65534);
      for (const auto& e : fs::recursive_directory_iterator(inst.Path())) ::lchown(e.path().c_str(), 65534, 65534);
    } else {
      groups = c.groups;
      webtest::GiveToServerAccount(inst.Path());
    }
    ServerProcess server(inst.Path(), {"--programm", TestProgram(), "--benutzer", c.account},
                         {{"SAPIENTRON_WEB_TEST", "tasten"}});
    ASSERT_NE(server.Port(), 0) << server.Log();
    Client page;
    ASSERT_TRUE(page.Connect(server.Port(), OwnOrigin(server))) << server.Log();
    ASSERT_TRUE(page.WaitFor("bereit"));
    const std::string ids = c.ids + "\t" + c.ids + "\t" + c.ids + "\t" + c.ids;
    for (pid_t pid : {server.Pid(), SessionProgram(server)}) {
      EXPECT_EQ(StatusField(pid, "Uid"), ids) << pid;
      EXPECT_EQ(StatusField(pid, "Gid"), ids) << pid;
      EXPECT_EQ(StatusField(pid, "Groups"), groups) << pid;
    }
    // The program's environment names the account, not root.
    const std::string environment = std::string(1, '\0') + testsupport::ReadPath("/proc/" + std::to_string(SessionProgram(server)) + "/environ");
    for (const std::string& entry : {"HOME=" + c.home, "USER=" + c.user, "LOGNAME=" + c.user})
      EXPECT_NE(environment.find(std::string(1, '\0') + entry + std::string(1, '\0')), std::string::npos) << entry;
  }
}

// DNS rebinding: a page of evil.example whose name has been turned to the
// server's address asks with its own name in Host (and a matching Origin).
TEST(WebServer, AnswersOnlyToItsOwnNames) {
  Installation inst;
  ServerProcess server(inst.Path(), {"--programm", TestProgram(), "--name", "trainer.schule.example"},
                       {{"SAPIENTRON_WEB_TEST", "tasten"}});
  ASSERT_NE(server.Port(), 0) << server.Log();
  const std::string port = std::to_string(server.Port());
  struct Case {
    std::string host;
    int page, upgrade;
  } cases[] = {
      {"127.0.0.1:" + port, 200, 101},
      {"trainer.schule.example", 200, 101},
      {"Trainer.Schule.Example:" + port, 200, 101},
      {"evil.example:" + port, 403, 403},
      {"localhost:" + port, 403, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(webtest::Fetch(server.Port(), "/", c.host).status, c.page);
    EXPECT_EQ(webtest::UpgradeStatus(server.Port(), "http://" + c.host, "/sitzung", c.host), c.upgrade);
  }
  const std::string log = server.Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 6) << "the three sessions begun and ended\n" << log;
}

TEST(WebServer, HeadersKeepThePageToItselfAndItHasItsIcon) {
  Installation inst;
  ServerProcess server(inst.Path(), {"--programm", TestProgram()});
  ASSERT_NE(server.Port(), 0) << server.Log();
  const auto page = webtest::Fetch(server.Port(), "/");
  ASSERT_EQ(page.status, 200);
  auto headers = page.headers;
  const std::string policy = headers["content-security-policy"];
  for (const std::string& part : std::vector<std::string>{
           "default-src 'none'", "script-src 'self' 'wasm-unsafe-eval';", "frame-ancestors 'none'",
        "connect-src 'self' ws://127.0.0.1:" + std::to_string(server.Port()) + " wss://127.0.0.1:" +
            std::to_string(server.Port()) + ";"})
    EXPECT_NE(policy.find(part), std::string::npos) << part << "\n" << policy;
  EXPECT_EQ(headers["x-content-type-options"], "nosniff");
  EXPECT_EQ(headers["cache-control"], "no-store");
  EXPECT_NE(page.body.find("rel=\"icon\""), std::string::npos);
  for (const char* icon : {"/favicon.ico", "/favicon.svg"}) {
    auto r = webtest::Fetch(server.Port(), icon);
    EXPECT_EQ(r.status, 200) << icon;
    EXPECT_EQ(r.headers["content-type"], "image/svg+xml") << icon;
    EXPECT_TRUE(r.body.starts_with("<svg")) << icon;
    EXPECT_EQ(r.headers["x-content-type-options"], "nosniff") << icon;
  }
}

// A broken frame ends the program as a close does, not after a wait for
// the browser; so does a message larger than any burst of keys.
TEST(WebServer, ABrokenOrOversizedMessageEndsTheProgramAtOnce) {
  struct Case {
    const char* what;
    bool raw;
    std::string bytes;
    const char* cause;
  } cases[] = {
      // FIN, the reserved opcode 3, masked, empty.
      {"a reserved opcode", true, std::string("\x83\x80\0\0\0\0", 6), "Protokollfehler"},
      {"5000 keys in one message", false, std::string(5000, 'a'), "Nachricht zu groß"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    ServerProcess server(inst.Path(), {"--programm", TestProgram()}, {{"SAPIENTRON_WEB_TEST", "tasten"}});
    Client page;
    ASSERT_TRUE(page.Connect(server.Port(), OwnOrigin(server))) << server.Log();
    ASSERT_TRUE(page.WaitFor("bereit"));
    const pid_t program = SessionProgram(server);
    ASSERT_GT(program, 0) << server.Log();
    ASSERT_TRUE(c.raw ? page.SendRaw(c.bytes) : page.Send(c.bytes));
    // The client neither answers the close nor lets go of the connection.
    EXPECT_TRUE(webtest::ProcessGone(program, 1));
    EXPECT_TRUE(server.WaitForLog(std::string("Sitzung beendet: ") + c.cause + ", Signal 1", 1)) << server.Log();
  }
}

// A certificate for 127.0.0.1 made by openssl in dir: cert.pem, key.pem.
bool MakeCertificate(const testsupport::TempDir& dir) {
  const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout " + dir.File("key.pem") + " -out " +
                              dir.File("cert.pem") + " 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// With a certificate the server speaks TLS and nothing else on its port:
// a browser that asks in plain HTTP gets no page.
TEST(WebServer, ServesOverTlsAndNoPageOverPlainHttp) {
  Installation inst;
  testsupport::TempDir keys;
  ASSERT_TRUE(MakeCertificate(keys));
  ServerProcess server(inst.Path(), {"--programm", TestProgram(), "--zertifikat", keys.File("cert.pem"), "--schluessel",
                                     keys.File("key.pem")});
  ASSERT_NE(server.Port(), 0) << server.Log();
  const auto page = webtest::FetchTls(server.Port(), "/");
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("sapientron.js"), std::string::npos);
  const auto plain = webtest::Fetch(server.Port(), "/");
  EXPECT_EQ(plain.status, 0) << plain.body;
  EXPECT_EQ(plain.body, "");

  // A key that does not belong to the certificate is refused at the start.
  testsupport::TempDir other;
  ASSERT_TRUE(MakeCertificate(other));
  auto [status, err] = webtest::RunServer(inst.Path(), {"--listen", "127.0.0.1:0", "--zertifikat", keys.File("cert.pem"),
                                                        "--schluessel", other.File("key.pem"), "--benutzer",
                                                        ::geteuid() == 0 ? webtest::ServerAccountOption() : "x"});
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find("gehört nicht zum Zertifikat"), std::string::npos) << err;
}

// One learner types while three clients flood the server: 1 MB messages,
// small messages without reading the answers, and a connection that never
// reads.  The server's memory stays small, the learner's keys still come
// back, and a session whose output is never taken ends.
TEST(WebServer, FloodingClientsLeaveMemoryBoundedAndTheHonestSessionServed) {
  Installation inst;
  ServerProcess server(inst.Path(), {"--programm", TestProgram()}, {{"SAPIENTRON_WEB_TEST", "echo"}});
  Client learner;
  ASSERT_TRUE(learner.Connect(server.Port(), OwnOrigin(server))) << server.Log();
  Client silent;
  ASSERT_TRUE(silent.Connect(server.Port(), OwnOrigin(server)));
  std::optional<webtest::Flooder> large, small;
  large.emplace(server.Port(), 1 << 20, std::size_t(60) << 20);
  small.emplace(server.Port(), 64, std::size_t(32) << 20);

  // The learner's keys come back while the others flood, a key each
  // 100 ms for three seconds; then for as long as the server takes to end
  // the session whose output is not taken.
  double slowest = 0;
  int key = 0;
  auto type = [&] {
    const std::string text = "<" + std::to_string(++key) + ">";
    const auto start = std::chrono::steady_clock::now();
    if (!learner.Send(text) || !learner.WaitFor(text, 2)) return false;
    slowest = std::max(slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  };
  while (key < 30) ASSERT_TRUE(type()) << key << learner.CloseReason();
  const long peak = PeakKb(server.Pid());
  RecordProperty("slowest_echo_ms", std::to_string(slowest));
  RecordProperty("server_peak_kb", std::to_string(peak));
  std::printf("slowest echo %.1f ms, server peak %ld KiB, %d connections of 1 MB messages, %zu bytes of small ones\n",
              slowest, peak, large->Connections(), small->Sent());
  EXPECT_LE(peak, 32 * 1024) << "KiB resident at the peak";
  EXPECT_NE(server.Log().find("Sitzung beendet: Nachricht zu groß"), std::string::npos) << server.Log();
  EXPECT_LT(small->Sent(), std::size_t(32) << 20) << "the server read on while its program took nothing";
  for (int i = 0; i < 300 && server.Log().find("Verbindung zu langsam") == std::string::npos; ++i)
    ASSERT_TRUE(type()) << key << learner.CloseReason();
  EXPECT_TRUE(server.WaitForLog("Sitzung beendet: Verbindung zu langsam", 1)) << server.Log();
  EXPECT_LE(PeakKb(server.Pid()), 32 * 1024);
}

}  // namespace
