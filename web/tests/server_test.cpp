// The web server as a browser meets it: the page, the origin rule, a
// session's terminal, its end on close, loss and idleness, and the limit
// of sessions.  The programs behind the sessions are the test program
// (see testprogram.cpp) or the trainer.
#include <gtest/gtest.h>
#include <signal.h>

#include <regex>

#include "serverharness.h"
#include "support.h"

namespace {

using webtest::Client;
using webtest::ServerProcess;

// Taken from the served copy, because a suite run as root starts the server under another account,
// which may have no access to the build directory.
std::string TestProgram() { return webtest::ServedBinDir() + "/web_testprogram"; }

// The server serves an installation only: the small fixture one.
struct Installation : testsupport::TempDir {
  // The TempDir base is complete before this body runs, so the directory already exists when the
  // fixture is written into it.
  Installation() { testsupport::WriteFixtureInstallation(*this); }
};
// The harness lets the system choose the port, so the origin differs from server to server and is
// right only once Port() is not 0.
std::string OwnOrigin(const ServerProcess& s) { return "http://127.0.0.1:" + std::to_string(s.Port()); }

TEST(WebServer, ServesThePageAndNothingElse) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram()});
  // Port 0 means that the server did not announce an address; the requests below would then only
  // fail with less telling messages.
  ASSERT_NE(server.Port(), 0) << server.Log();
  auto [status, body] = webtest::Get(server.Port(), "/");
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("sapientron.js"), std::string::npos);
  EXPECT_EQ(webtest::Get(server.Port(), "/xterm.js").first, 200);
  // The HTTP client sends the ".." segments as they stand, whereas a browser would resolve them
  // first. /sitzung is the address of the WebSocket, so a plain GET without an upgrade finds
  // nothing there.
  for (const char* target : {"/index.html/../../CMakeCache.txt", "/../web/xterm.js", "/MASTER.DAX", "/sitzung"})
    EXPECT_EQ(webtest::Get(server.Port(), target).first, 404) << target;
}

TEST(WebServer, HeadIsAnsweredAsGetWithoutTheBody) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram()});
  ASSERT_NE(server.Port(), 0) << server.Log();
  for (const auto& [target, status] : {std::pair<const char*, int>{"/", 200}, {"/xterm.js", 200}, {"/MASTER.DAX", 404}}) {
    // Both requests go over one connection, so a body wrongly sent after HEAD would spoil the GET
    // that follows.
    auto r = webtest::HeadThenGet(server.Port(), target);
    EXPECT_EQ(r.headStatus, status) << target;
    EXPECT_EQ(r.getStatus, status) << target;
    EXPECT_FALSE(r.getBody.empty()) << target;
    // The length announced for HEAD must be that of the body GET delivers, for the 404 page as
    // well. The header is text, so the size is turned into text for the comparison.
    EXPECT_EQ(r.headLength, std::to_string(r.getBody.size())) << target;
  }
}

// A port another program holds is named in German (the signal that ends a
// session's program: ASessionWithoutKeysEndsAfterTheIdleTime).
TEST(WebServer, AnAddressInUseIsNamedInGerman) {
  Installation dir;
  ServerProcess first(dir.Path(), {"--programm", TestProgram()});
  ASSERT_NE(first.Port(), 0) << first.Log();
  // The first server holds a port that is certainly taken. The harness puts its own --listen in
  // front of these arguments, so the test relies on the later one winning.
  const std::string address = "127.0.0.1:" + std::to_string(first.Port());
  ServerProcess second(dir.Path(), {"--programm", TestProgram(), "--listen", address});
  EXPECT_EQ(second.Port(), 0);
  EXPECT_TRUE(second.WaitForLog(address + " nicht verfügbar: Adresse wird schon verwendet")) << second.Log();
}

TEST(WebServer, BelowAPathPrefixServesThePageAndItsSessionThereOnly) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram(), "--pfad", "/klasse7a"},
                       {{"SAPIENTRON_WEB_TEST", "umgebung"}});
  ASSERT_NE(server.Port(), 0) << server.Log();
  auto [status, body] = webtest::Get(server.Port(), "/klasse7a/");
  EXPECT_EQ(status, 200);
  EXPECT_NE(body.find("sapientron.js"), std::string::npos);
  // A query string plays no part in finding the file.
  for (const char* target : {"/klasse7a/?vorlesen=1", "/klasse7a/xterm.js", "/klasse7a/sapientron.js?v=2"})
    EXPECT_EQ(webtest::Get(server.Port(), target).first, 200) << target;
  // Without its slash the page's relative addresses would miss the prefix.
  EXPECT_EQ(webtest::Get(server.Port(), "/klasse7a").first, 301);
  // The redirect must also happen when a query follows the prefix.
  EXPECT_EQ(webtest::Get(server.Port(), "/klasse7a?vorlesen=1").first, 301);
  // The prefix is matched as a whole segment, with its case, at the start of the path and only
  // once; ".." does not lead out of it.
  for (const char* target : {"/", "/xterm.js", "/klasse7ab/", "/klasse7/", "/KLASSE7A/", "/x/klasse7a/",
                             "/klasse7a/../xterm.js", "/klasse7a/klasse7a/"})
    EXPECT_EQ(webtest::Get(server.Port(), target).first, 404) << target;
  // A wrong path gives 404 and a foreign origin on the right path 403, so the two refusals can be
  // told apart. An upgrade on the bare prefix gets no redirect.
  EXPECT_EQ(webtest::UpgradeStatus(server.Port(), OwnOrigin(server), "/sitzung"), 404);
  EXPECT_EQ(webtest::UpgradeStatus(server.Port(), OwnOrigin(server), "/klasse7a"), 404);
  EXPECT_EQ(webtest::UpgradeStatus(server.Port(), "http://evil.example", "/klasse7a/sitzung"), 403);
  Client c;
  ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server), "/klasse7a/sitzung"));
  EXPECT_TRUE(c.WaitFor("Terminal"));
}

TEST(WebServer, OnlyThePagesOwnOriginOpensASession) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram()}, {{"SAPIENTRON_WEB_TEST", "umgebung"}});
  ASSERT_NE(server.Port(), 0) << server.Log();
  // For an empty origin the harness leaves the header out altogether, so a request without Origin
  // is refused too.
  for (const std::string origin : {"http://evil.example", "", "http://localhost:1"}) {
    EXPECT_EQ(webtest::UpgradeStatus(server.Port(), origin), 403) << origin;
    Client c;
    EXPECT_FALSE(c.Connect(server.Port(), origin)) << origin;
  }
  // No program may have been started for the refused attempts. This has to be checked before the
  // valid upgrade below, which does start a session.
  EXPECT_EQ(server.Log().find("Sitzung begonnen"), std::string::npos);
  EXPECT_EQ(webtest::UpgradeStatus(server.Port(), OwnOrigin(server)), 101);
  Client own;
  ASSERT_TRUE(own.Connect(server.Port(), OwnOrigin(server)));
  EXPECT_TRUE(own.WaitFor("Terminal"));
}

TEST(WebServer, TheProgramRunsInAnUtf8TrueColourTerminalOf80x25InTheDirectory) {
  Installation dir;
  // TERM and LANG are given to the server with unsuitable values, to show that the program gets
  // the server's own settings and not inherited ones.
  ServerProcess server(dir.Path(), {"--programm", TestProgram()},
                       {{"SAPIENTRON_WEB_TEST", "umgebung"}, {"TERM", "dumb"}, {"LANG", "C"}});
  Client c;
  ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server))) << server.Log();
  // The terminal line is then looked up without waiting, so the program has to print it before
  // this one. The pseudo-terminal turns a newline into \r\n.
  ASSERT_TRUE(c.WaitFor("Verzeichnis " + dir.Path() + "\r\n")) << c.Output();
  EXPECT_NE(c.Output().find("Terminal 80x25 TERM=xterm-256color COLORTERM=truecolor LANG=C.UTF-8"), std::string::npos)
      << c.Output();
  // A key ends the program (status 7): the socket closes with that word,
  // and the log has one line for the start and one for the end.
  ASSERT_TRUE(c.Send("x"));
  ASSERT_TRUE(c.WaitForClose());
  EXPECT_EQ(c.CloseCode(), 1000);
  EXPECT_EQ(c.CloseReason(), "Das Programm ist beendet.");
  // The client can see the close before the log line is written, so the log is copied only after
  // the end has appeared in it.
  ASSERT_TRUE(server.WaitForLog("Sitzung beendet"));
  const std::string log = server.Log();
  // Both lines carry a time stamp and the client's address with its port, and the start gives the
  // program without its directory.
  const std::regex start(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d 127\.0\.0\.1:\d+ Sitzung begonnen: web_testprogram, Prozess \d+\n)");
  const std::regex end(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d 127\.0\.0\.1:\d+ Sitzung beendet: Programm beendet, Status 7\n)");
  EXPECT_TRUE(std::regex_search(log, start)) << log;
  EXPECT_TRUE(std::regex_search(log, end)) << log;
}

// The test program's "Prozesse PID CHILD".
std::pair<pid_t, pid_t> Processes(const std::string& output) {
  std::smatch m;
  // Without a match both numbers are -1, so a check for a positive number fails instead of waiting
  // for some other process.
  if (!std::regex_search(output, m, std::regex(R"(Prozesse (\d+) (\d+))"))) return {-1, -1};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

TEST(WebServer, AClosedOrLostConnectionEndsTheProgramAndEverythingItStarted) {
  Installation dir;
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost" : "closed");
    // The trainer ends at the hang-up, and so does the viewer it started.
    {
      // The trainer of the round before ran in this same directory, so each round writes the
      // fixture anew.
      testsupport::WriteFixtureInstallation(dir);
      // Without --programm the server starts its default, the trainer.
      ServerProcess server(dir.Path(), {});
      Client c;
      ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server))) << server.Log();
      ASSERT_TRUE(server.WaitForLog("Prozess "));
      std::smatch m;
      // The process number is known only from the log, so the line with it has to be there before
      // the copy is taken.
      const std::string log = server.Log();
      ASSERT_TRUE(std::regex_search(log, m, std::regex(R"(Prozess (\d+))")));
      const pid_t trainer = std::stoi(m[1]);
      ASSERT_TRUE(c.WaitFor("Taste")) << c.Output();  // the title picture waits
      const pid_t viewer = webtest::FirstChild(trainer);
      ASSERT_GT(viewer, 0) << "the viewer of the title picture";
      // Drop cuts the TCP connection without a closing handshake, Close performs one; the log must
      // tell the two apart.
      lost ? c.Drop() : c.Close();
      EXPECT_TRUE(webtest::ProcessGone(trainer, 5));
      EXPECT_TRUE(webtest::ProcessGone(viewer, 5));
      EXPECT_TRUE(server.WaitForLog(std::string("Sitzung beendet: Verbindung ") + (lost ? "verloren" : "geschlossen") +
                                    ", Signal 1"))
          << server.Log();
    }
    // A program that ignores the hang-up, and its child, are killed.
    {
      ServerProcess server(dir.Path(), {"--programm", TestProgram()}, {{"SAPIENTRON_WEB_TEST", "stur"}});
      Client c;
      ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server))) << server.Log();
      // The first newline ends the line with the process numbers, so it can be parsed completely.
      ASSERT_TRUE(c.WaitFor("\n"));
      auto [program, child] = Processes(c.Output());
      ASSERT_GT(child, 0) << c.Output();
      lost ? c.Drop() : c.Close();
      // The program must survive the first second, which shows that the server waits between the
      // hang-up and the kill. ProcessGone returns false only after that whole second.
      EXPECT_FALSE(webtest::ProcessGone(program, 1)) << "ended before the grace period";
      EXPECT_TRUE(webtest::ProcessGone(program, 5));
      EXPECT_TRUE(webtest::ProcessGone(child, 5));
      EXPECT_TRUE(server.WaitForLog(", Signal 9")) << server.Log();
    }
  }
}

TEST(WebServer, SessionsBeyondTheLimitAreRefusedWithAMessage) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram(), "--max-sitzungen", "2"},
                       {{"SAPIENTRON_WEB_TEST", "tasten"}});
  Client a, b, c;
  ASSERT_TRUE(a.Connect(server.Port(), OwnOrigin(server))) << server.Log();
  ASSERT_TRUE(b.Connect(server.Port(), OwnOrigin(server)));
  ASSERT_TRUE(a.WaitFor("bereit"));
  ASSERT_TRUE(b.WaitFor("bereit"));
  // The handshake succeeds even for the client over the limit. A script in a browser cannot read
  // the HTTP status of a failed upgrade, but it does get the code and the reason of a close.
  ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server)));
  ASSERT_TRUE(c.WaitForClose());
  EXPECT_EQ(c.CloseCode(), 1013);
  EXPECT_EQ(c.CloseReason(), "Alle 2 Plätze sind belegt. Bitte später noch einmal versuchen.");
  EXPECT_NE(server.Log().find("abgewiesen: alle 2 Plätze belegt"), std::string::npos);
  // When a place is free again, the next one gets it.
  a.Close();
  // Until the log reports the end, the first client's place may still count as taken and the new
  // client would be refused with 1013.
  ASSERT_TRUE(server.WaitForLog("Sitzung beendet"));
  Client d;
  ASSERT_TRUE(d.Connect(server.Port(), OwnOrigin(server)));
  EXPECT_TRUE(d.WaitFor("bereit")) << d.CloseReason();
}

TEST(WebServer, ASessionWithoutKeysEndsAfterTheIdleTime) {
  Installation dir;
  // 0.05 minutes: 3 seconds.
  ServerProcess server(dir.Path(), {"--programm", TestProgram(), "--leerlauf", "0.05"},
                       {{"SAPIENTRON_WEB_TEST", "tasten"}});
  Client c;
  ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server))) << server.Log();
  ASSERT_TRUE(c.WaitFor("bereit"));
  // Keys keep it open past the idle time,
  for (char key : std::string("abcde")) {
    ASSERT_TRUE(c.Send(std::string(1, key)));
    // The program answers with the character code, since std::to_string promotes the char to int:
    // "a" gives "Taste 97".
    ASSERT_TRUE(c.WaitFor("Taste " + std::to_string(key) + "\r\n")) << c.CloseReason();
    // This is also the pause between keys. Five keys with one second after each take about 5
    // seconds, more than the limit of 3, so the session survives only if each key restarts the
    // time.
    EXPECT_FALSE(c.WaitForClose(1));
  }
  // then it ends 3 seconds after the last one.
  ASSERT_TRUE(c.WaitForClose(6));
  // The message counts in seconds: 0.05 minutes times 60 is 3.
  EXPECT_EQ(c.CloseReason(), "Sitzung beendet: 3 Sekunden ohne Tastendruck.");
  EXPECT_TRUE(server.WaitForLog("Sitzung beendet: Leerlauf, Signal 1, Verbindung beendet (SIGHUP)")) << server.Log();
}

TEST(WebServer, StoppingTheServerEndsEverySession) {
  Installation dir;
  ServerProcess server(dir.Path(), {"--programm", TestProgram()}, {{"SAPIENTRON_WEB_TEST", "stur"}});
  Client c;
  ASSERT_TRUE(c.Connect(server.Port(), OwnOrigin(server))) << server.Log();
  ASSERT_TRUE(c.WaitFor("\n"));
  auto [program, child] = Processes(c.Output());
  // Status 0 means that the server exited by itself after SIGTERM; Stop returns -1 if it had to
  // kill it.
  EXPECT_EQ(server.Stop(), 0);
  // The short limit allows hardly more than a look: the server must have ended its programs before
  // it exits, even these, which ignore the hang-up.
  EXPECT_TRUE(webtest::ProcessGone(program, 0.1));
  EXPECT_TRUE(webtest::ProcessGone(child, 0.1));
}

}  // namespace
