// Runs sapientron-web as a test sees it: a server process in a directory,
// and WebSocket clients that talk to it as the page does.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

// The account a server of the tests serves as when the tests run as root,
// as UID:GID (no entry in the account database needed).
inline constexpr unsigned kServerAccount = 47300;
std::string ServerAccountOption();  // "47300:47300"

// Hands dir and everything in it to the server's account, as an
// installation belongs to the account its server runs as.
void GiveToServerAccount(const std::string& dir);

// Where the server, its page and the programs of its sessions are taken
// from: build/bin; run as root, a copy of them in a directory every account
// may enter, made once, since the server's account need not reach the
// build tree (a checkout below a directory only root may enter).
const std::string& ServedBinDir();

// A server started in dir with args (plus --listen on a free port of
// 127.0.0.1) and extra environment variables: sapientron-web of
// ServedBinDir(), or
// the one at the path server (an installed copy, a command link to it).
// Run as root, it gets --benutzer with the server's account (unless args
// name one) and dir is given to that account.
class ServerProcess {
 public:
  ServerProcess(const std::string& dir, std::vector<std::string> args,
                const std::map<std::string, std::string>& env = {}, const std::string& server = "");
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  unsigned short Port() const { return port_; }  // 0 when it did not start
  pid_t Pid() const { return pid_; }
  std::string Log() const;  // standard error so far
  bool WaitForLog(const std::string& text, double seconds = 10) const;
  int Stop();  // SIGTERM; the exit status

 private:
  pid_t pid_ = -1;
  unsigned short port_ = 0;
  std::string logFile_;
};

// One page's WebSocket.
class Client {
 public:
  Client();
  ~Client();
  // Opens the session's WebSocket (path) with this Origin header; false
  // when refused.
  bool Connect(unsigned short port, const std::string& origin, const std::string& path = "/sitzung");
  bool Send(const std::string& bytes);
  // Bytes on the connection beneath the WebSocket: a frame the page would
  // never send.
  bool SendRaw(const std::string& bytes);
  // Reads until text is in what came so far; false when the socket closed
  // or the time ran out first.
  bool WaitFor(const std::string& text, double seconds = 10);
  // Reads until the server closes; false when the time ran out first.
  bool WaitForClose(double seconds = 10);
  void Close();  // as a page that is closed
  void Drop();   // as a connection that is lost
  const std::string& Output() const { return output_; }
  int CloseCode() const { return closeCode_; }
  const std::string& CloseReason() const { return closeReason_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string output_;
  int closeCode_ = 0;
  std::string closeReason_;
};

// The server run in dir with args until it ends, as for a refusal: its
// exit status and standard error.
std::pair<int, std::string> RunServer(const std::string& dir, const std::vector<std::string>& args);

struct Response {
  int status = 0;  // 0: no HTTP answer
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};
// A client that floods the server: messages of size bytes, as fast as the
// server takes them, up to total bytes, in a thread of its own; it reads
// nothing.  A connection the server closes is opened anew; having sent it
// all, it holds its connection until it is destroyed.
class Flooder {
 public:
  Flooder(unsigned short port, std::size_t size, std::size_t total);
  ~Flooder();
  std::size_t Sent() const { return sent_; }
  int Connections() const { return connections_; }

 private:
  void Run(unsigned short port, std::size_t size, std::size_t total);

  std::atomic<bool> stop_{false};
  std::atomic<int> fd_{-1};
  std::atomic<std::size_t> sent_{0};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// An HTTP GET of target with this Host header (the listen address when
// empty).
Response Fetch(unsigned short port, const std::string& target, const std::string& host = "");
// The same over TLS, with any certificate the server gives.
Response FetchTls(unsigned short port, const std::string& target);
// The same: the status and the body.
std::pair<int, std::string> Get(unsigned short port, const std::string& target);
// HEAD of target, then GET of it on the same connection (0 where either
// failed).
struct HeadAndGet {
  int headStatus = 0;
  std::string headLength;  // its Content-Length
  int getStatus = 0;
  std::string getBody;
};
HeadAndGet HeadThenGet(unsigned short port, const std::string& target);

// The HTTP status of a WebSocket handshake for /sitzung with this Origin
// header (none when empty) and Host header (the listen address when
// empty) for path: 101 when a session would be opened.
int UpgradeStatus(unsigned short port, const std::string& origin, const std::string& path = "/sitzung",
                  const std::string& host = "");

// The first child process of pid, or -1.
pid_t FirstChild(pid_t pid);

// True when the process has ended (or is only a zombie) within seconds.
bool ProcessGone(pid_t pid, double seconds);

}  // namespace webtest
