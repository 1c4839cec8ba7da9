// One browser connection: a WebSocket whose bytes go to and come from a
// program behind its own pseudo-terminal.  It holds a few KiB per
// direction, whatever the browser does: keys are read from the socket only
// while the terminal takes them, the program's output is read from the
// terminal only while the socket takes it.
#pragma once
// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

// The two kinds of connection: plain TCP, and TLS over it.
using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

// What the server holds of a session.
class Session {
 public:
  virtual ~Session() = default;
  // The program has ended (its wait status); called by the server's reaper.
  virtual void ProgramEnded(int waitStatus) = 0;
  // Ends the program as if the connection had closed (server shutdown).
  virtual void Stop(const std::string& cause) = 0;
};

// What a session needs from the server.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  // Counts a started program among the sessions until it has ended.
  virtual void Admit(pid_t pid, std::shared_ptr<Session> session) = 0;
  virtual bool Full() const = 0;
  virtual int MaxSessions() const = 0;
  virtual const std::vector<std::string>& ProgramArgv() const = 0;
  virtual std::chrono::milliseconds IdleLimit() const = 0;
};

template <class Stream>
class TerminalSession : public Session, public std::enable_shared_from_this<TerminalSession<Stream>> {
 public:
  TerminalSession(Stream stream, std::string client, SessionHost& host);
  // Completes the handshake of the upgrade request, then starts the program
  // (or tells the browser that all places are taken).
  void Start(http::request<http::string_body> request);
  void ProgramEnded(int waitStatus) override;
  void Stop(const std::string& cause) override;

 private:
  void OnAccepted(beast::error_code ec);
  void StartProgram();
  void ReadTerminal();
  void ReadSocket();
  void ReadSocketIfRoom();  // the next read, unless keys enough wait already
  void WatchSocket();
  void WriteTerminal();
  std::size_t WaitingForTerminal() const { return writing_.size() + toTerminal_.size(); }
  void ArmIdleTimer();
  void EndProgram(const std::string& cause);
  void CloseSocket(websocket::close_code code, const std::string& reason);
  void FinishIfDone();

  websocket::stream<Stream> ws_;
  std::string client_;
  SessionHost& host_;
  asio::posix::stream_descriptor terminal_;
  asio::steady_timer idle_;
  asio::steady_timer grace_;
  asio::steady_timer stalled_;  // runs while output waits for the socket
  asio::steady_timer watch_;    // looks for a connection that is failing
  beast::flat_buffer input_;
  std::vector<char> output_;
  std::string writing_;     // keys on their way into the terminal
  std::string toTerminal_;  // keys that come after them
  pid_t pid_ = -1;
  std::string cause_;  // why the session ends, for the log
  bool programRunning_ = false;
  bool terminalOpen_ = false;
  bool socketOpen_ = false;
  bool readingSocket_ = false;
  bool writingSocket_ = false;
  bool closeSent_ = false;
  std::string closeReason_;
  websocket::close_code closeCode_ = websocket::close_code::normal;
  bool closeWanted_ = false;
};

extern template class TerminalSession<PlainStream>;
extern template class TerminalSession<TlsStream>;

}  // namespace web
