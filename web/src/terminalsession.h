// One browser connection: a WebSocket whose bytes go to and come from a
// program behind its own pseudo-terminal.
#pragma once
// Boost 1.74's Asio uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class TerminalSession;

// What a session needs from the server.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  // Counts a started program among the sessions until it has ended.
  virtual void Admit(pid_t pid, std::shared_ptr<TerminalSession> session) = 0;
  virtual bool Full() const = 0;
  virtual int MaxSessions() const = 0;
  virtual const std::vector<std::string>& ProgramArgv() const = 0;
  virtual std::chrono::milliseconds IdleLimit() const = 0;
};

class TerminalSession : public std::enable_shared_from_this<TerminalSession> {
 public:
  TerminalSession(beast::tcp_stream stream, std::string client, SessionHost& host);
  // Completes the handshake of the upgrade request, then starts the program
  // (or tells the browser that all places are taken).
  void Start(http::request<http::string_body> request);
  // The program has ended (its wait status); called by the server's reaper.
  void ProgramEnded(int waitStatus);
  // Ends the program as if the connection had closed (server shutdown).
  void Stop(const std::string& cause);

 private:
  void OnAccepted(beast::error_code ec);
  void StartProgram();
  void ReadTerminal();
  void ReadSocket();
  void WriteTerminal();
  void ArmIdleTimer();
  void EndProgram(const std::string& cause);
  void CloseSocket(websocket::close_code code, const std::string& reason);
  void FinishIfDone();

  websocket::stream<beast::tcp_stream> ws_;
  std::string client_;
  SessionHost& host_;
  asio::posix::stream_descriptor terminal_;
  asio::steady_timer idle_;
  asio::steady_timer grace_;
  beast::flat_buffer input_;
  std::vector<char> output_;
  std::deque<std::string> toTerminal_;
  pid_t pid_ = -1;
  std::string cause_;  // why the session ends, for the log
  bool programRunning_ = false;
  bool terminalOpen_ = false;
  bool socketOpen_ = false;
  bool writingSocket_ = false;
  bool writingTerminal_ = false;
  bool closeSent_ = false;
  std::string closeReason_;
  websocket::close_code closeCode_ = websocket::close_code::normal;
  bool closeWanted_ = false;
};

}  // namespace web
