#include "server.h"

#include <sys/wait.h>

#include <cstdio>

#include "httpconnection.h"
#include "services/commandline.h"
#include "services/cp437.h"
#include "services/errors.h"

namespace web {

Server::Server(asio::io_context& io, const Options& options, std::vector<std::string> programArgv,
               std::string pageDir)
    : io_(io),
      options_(options),
      programArgv_(std::move(programArgv)),
      pageDir_(std::move(pageDir)),
      acceptor_(io),
      children_(io, SIGCHLD) {}

bool Server::Listen() {
  beast::error_code ec;
  auto address = asio::ip::make_address(options_.host, ec);
  if (ec) {
    std::fprintf(stderr, "%s: keine Adresse: %s\n", services::CalledName().c_str(), options_.host.c_str());
    return false;
  }
  asio::ip::tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    std::fprintf(stderr, "%s: %s:%u nicht verfügbar: %s\n", services::CalledName().c_str(), options_.host.c_str(),
                 options_.port, services::Cp437ToUtf8(services::SystemErrorText(ec.value())).c_str());
    return false;
  }
  WaitForChildren();
  Accept();
  return true;
}

void Server::Accept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, asio::ip::tcp::socket socket) {
    if (stopping_) return;
    if (!ec) std::make_shared<HttpConnection>(std::move(socket), pageDir_, options_.pathPrefix, *this)->Start();
    Accept();
  });
}

void Server::Admit(pid_t pid, std::shared_ptr<TerminalSession> session) { sessions_[pid] = std::move(session); }

std::chrono::milliseconds Server::IdleLimit() const {
  return std::chrono::milliseconds(static_cast<long long>(options_.idleMinutes * 60 * 1000));
}

void Server::WaitForChildren() {
  children_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    CollectChildren();
    WaitForChildren();
  });
}

void Server::CollectChildren() {
  int status = 0;
  pid_t pid;
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    auto it = sessions_.find(pid);
    if (it == sessions_.end()) continue;
    auto session = std::move(it->second);
    sessions_.erase(it);
    session->ProgramEnded(status);
  }
  if (stopping_ && sessions_.empty()) {
    children_.cancel();
    io_.stop();
  }
}

void Server::Shutdown() {
  stopping_ = true;
  beast::error_code ignored;
  acceptor_.close(ignored);
  if (sessions_.empty()) {
    io_.stop();
    return;
  }
  for (auto& [pid, session] : sessions_) session->Stop("Server beendet");
}

}  // namespace web
