#include "httpconnection.h"

#include "origin.h"
#include "pagefiles.h"
#include "pathprefix.h"

namespace web {

namespace {

// The path of the WebSocket of a session, as the page opens it.
constexpr std::string_view kSessionPath = "/sitzung";

std::string Address(const asio::ip::tcp::socket& socket) {
  beast::error_code ec;
  auto remote = socket.remote_endpoint(ec);
  if (ec) return "?";
  return remote.address().to_string() + ":" + std::to_string(remote.port());
}

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, const std::string& pageDir,
                               const std::string& pathPrefix, SessionHost& host)
    : stream_(std::move(socket)), pageDir_(pageDir), pathPrefix_(pathPrefix), host_(host) {
  client_ = Address(stream_.socket());
  // Each key's answer is a small write that must go out at once, not wait
  // for the acknowledgement of the previous one.
  beast::error_code ignored;
  stream_.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
}

void HttpConnection::Start() { Read(); }

void HttpConnection::Read() {
  request_ = {};
  stream_.expires_after(std::chrono::seconds(30));
  http::async_read(stream_, buffer_, request_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;  // closed, timed out or not HTTP: nothing to answer
    self->Answer();
  });
}

void HttpConnection::Answer() {
  const auto below = BelowPrefix(std::string_view(request_.target().data(), request_.target().size()), pathPrefix_);
  if (below.redirect && !websocket::is_upgrade(request_))
    return Send(http::status::moved_permanently, "text/plain; charset=utf-8", "Die Seite ist unter " + *below.redirect +
                ".\n", *below.redirect);
  if (!below.local) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
  const std::string_view target = *below.local;
  if (websocket::is_upgrade(request_)) {
    const auto origin = request_[http::field::origin];
    const auto host = request_[http::field::host];
    if (target != kSessionPath) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
    if (!IsOwnOrigin(std::string_view(origin.data(), origin.size()), std::string_view(host.data(), host.size())))
      return Send(http::status::forbidden, "text/plain; charset=utf-8",
                  "Sitzungen gibt es nur für die eigene Seite dieses Servers.\n");
    std::make_shared<TerminalSession>(std::move(stream_), client_, host_)->Start(std::move(request_));
    return;
  }
  if (request_.method() != http::verb::get && request_.method() != http::verb::head)
    return Send(http::status::method_not_allowed, "text/plain; charset=utf-8", "Nur GET und HEAD.\n");
  auto file = FindPageFile(target, pageDir_);
  if (!file) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
  Send(http::status::ok, file->contentType, std::move(file->body));
}

void HttpConnection::Send(http::status status, const std::string& type, std::string body,
                          const std::string& location) {
  response_ = std::make_shared<http::response<http::string_body>>(status, request_.version());
  response_->set(http::field::server, "SAPIENTRON");
  response_->set(http::field::content_type, type);
  response_->set(http::field::cache_control, "no-cache");
  if (!location.empty()) response_->set(http::field::location, location);
  response_->keep_alive(request_.keep_alive());
  response_->body() = std::move(body);
  response_->prepare_payload();
  // HEAD is answered as GET, with the length of the body that GET sends.
  if (request_.method() == http::verb::head) response_->body().clear();
  http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;
    if (!self->response_->keep_alive()) {
      beast::error_code ignored;
      self->stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    self->Read();
  });
}

}  // namespace web
