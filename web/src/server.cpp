/*
 * Accepts connections, gives each to an HttpConnection, and keeps the sessions whose programs have
 * not been collected, keyed by process id. Listen starts two loops that re-arm themselves: one
 * accepts, the other waits for SIGCHLD. Admit fills the map and CollectChildren empties it, so
 * Full counts programs, not open connections. Shutdown sets stopping_, and the io context stops
 * once the map is empty.
 */
#include "server.h"

#include <sys/wait.h>

#include <cstdio>

#include "httpconnection.h"
#include "services/commandline.h"
#include "services/cp437.h"
#include "services/errors.h"

namespace web {

namespace {

std::string Address(const asio::ip::tcp::socket& socket) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec);
  if (ec) return "?";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

}  // namespace

std::string HostForm(const asio::ip::address& address) {
  return address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
}

Server::Server(asio::io_context& io, const Options& options, std::string pageDir, asio::ssl::context* tls)
    : io_(io),
      options_(options),
      site_{std::move(pageDir), options.names, options.pathPrefix},
      tls_(tls),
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
  site_.names.push_back(HostForm(address));
  WaitForChildren();
  Accept();
  return true;
}

void Server::Accept() {
  acceptor_.async_accept(asio::make_strand(io_), [this](beast::error_code ec, asio::ip::tcp::socket socket) {
    // Closing the acceptor completes the pending accept with an error; without this return Accept
    // would start again on a closed acceptor, fail and repeat.
    if (stopping_) return;
    if (!ec) {
      const std::string client = Address(socket);
      // Each key's answer is a small write that must go out at once, not
      // wait for the acknowledgement of the previous one.
      beast::error_code ignored;
      socket.set_option(asio::ip::tcp::no_delay(true), ignored);
      if (tls_)
        std::make_shared<HttpConnection<TlsStream>>(TlsStream(std::move(socket), *tls_), client, site_, *this)->Start();
      else
        std::make_shared<HttpConnection<PlainStream>>(PlainStream(std::move(socket)), client, site_, *this)->Start();
    }
    Accept();
  });
}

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
  // Children that end close together may raise a single SIGCHLD, so one wakeup collects until
  // waitpid has no more to give.
  while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
    auto it = sessions_.find(pid);
    if (it == sessions_.end()) continue;
    // The entry goes before ProgramEnded runs, since a collected pid may be given to a new
    // process; the local pointer keeps the session alive through the call.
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
  // Stop only sends a signal and starts the close; entries leave the map later, in
  // CollectChildren, so the loop's iterator stays valid.
  for (auto& [pid, session] : sessions_) session->Stop("Server beendet");
}

}  // namespace web
