// The web server: serves the page, opens a session for each WebSocket of
// the page, counts the sessions and collects their programs when they end.
#pragma once
#include <map>
#include <memory>

#include "httpconnection.h"
#include "options.h"

namespace web {

class Server : public SessionHost {
 public:
  // pageDir: the page's files; tls: the certificate and key for every
  // connection, or none for plain HTTP.
  Server(asio::io_context& io, const Options& options, std::string pageDir, asio::ssl::context* tls);
  // The program of every session, given before the io context runs: it is
  // looked for once the server serves as its account.
  void SetProgram(std::vector<std::string> programArgv) { programArgv_ = std::move(programArgv); }
  // Binds and listens; false (with the reason on standard error) when the
  // address cannot be had.
  bool Listen();
  asio::ip::tcp::endpoint Endpoint() const { return acceptor_.local_endpoint(); }
  // Ends every session's program; the io context runs out when all have ended.
  void Shutdown();

  void Admit(pid_t pid, std::shared_ptr<Session> session) override { sessions_[pid] = std::move(session); }
  bool Full() const override { return static_cast<int>(sessions_.size()) >= options_.maxSessions; }
  int MaxSessions() const override { return options_.maxSessions; }
  const std::vector<std::string>& ProgramArgv() const override { return programArgv_; }
  std::chrono::milliseconds IdleLimit() const override;

 private:
  void Accept();
  void WaitForChildren();
  void CollectChildren();

  asio::io_context& io_;
  Options options_;
  std::vector<std::string> programArgv_;
  Site site_;
  asio::ssl::context* tls_;
  asio::ip::tcp::acceptor acceptor_;
  asio::signal_set children_;
  std::map<pid_t, std::shared_ptr<Session>> sessions_;
  bool stopping_ = false;
};

// The listen address as a Host header names it: an IPv6 one in brackets.
std::string HostForm(const asio::ip::address& address);

}  // namespace web
