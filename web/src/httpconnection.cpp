#include "httpconnection.h"

#include "origin.h"
#include "pagefiles.h"
#include "pathprefix.h"

namespace web {

namespace {

// The path of the WebSocket of a session, as the page opens it.
constexpr std::string_view kSessionPath = "/sitzung";
// Requests are GETs of a few hundred bytes.
constexpr std::uint64_t kBodyMax = 1024;
constexpr auto kRequestTime = std::chrono::seconds(30);

// The page's own scripts, styles and pictures, and its WebSocket; nothing
// from elsewhere, and no other page may frame it.  The sixel decoder of the
// terminal widget compiles the WebAssembly inside its own script, and the
// widget writes its colours into style elements it makes.
std::string SecurityPolicy(std::string_view host) {
  const std::string h(host);
  return "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; img-src 'self'; "
         "connect-src 'self' ws://" + h + " wss://" + h + "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace

template <class Stream>
HttpConnection<Stream>::HttpConnection(Stream stream, std::string client, const Site& site, SessionHost& host)
    : stream_(std::move(stream)), client_(std::move(client)), site_(site), host_(host) {}

template <class Stream>
void HttpConnection<Stream>::Start() {
  if constexpr (std::is_same_v<Stream, TlsStream>) {
    beast::get_lowest_layer(stream_).expires_after(kRequestTime);
    stream_.async_handshake(asio::ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
      if (ec) return;  // plain HTTP, another protocol or no certificate the client trusts: nothing
      self->Read();
    });
  } else {
    Read();
  }
}

template <class Stream>
void HttpConnection<Stream>::Read() {
  parser_.emplace();
  parser_->body_limit(kBodyMax);
  beast::get_lowest_layer(stream_).expires_after(kRequestTime);
  http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;  // closed, timed out or not HTTP: nothing to answer
    self->request_ = self->parser_->release();
    self->Answer();
  });
}

template <class Stream>
void HttpConnection<Stream>::Answer() {
  const auto hostField = request_[http::field::host];
  const std::string_view host(hostField.data(), hostField.size());
  // Before anything else: a page of another name that has been pointed at
  // this server's address gets neither the page nor a session.
  if (!IsServerName(host, site_.names))
    return Send(http::status::forbidden, "text/plain; charset=utf-8", "Dieser Server hat einen anderen Namen.\n");
  const auto below = BelowPrefix(std::string_view(request_.target().data(), request_.target().size()), site_.pathPrefix);
  if (below.redirect && !websocket::is_upgrade(request_))
    return Send(http::status::moved_permanently, "text/plain; charset=utf-8",
                "Die Seite ist unter " + *below.redirect + ".\n", "no-cache", *below.redirect);
  if (!below.local) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
  const std::string_view target = *below.local;
  if (websocket::is_upgrade(request_)) {
    const auto origin = request_[http::field::origin];
    if (target != kSessionPath) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
    if (!IsOwnOrigin(std::string_view(origin.data(), origin.size()), host))
      return Send(http::status::forbidden, "text/plain; charset=utf-8",
                  "Sitzungen gibt es nur für die eigene Seite dieses Servers.\n");
    std::make_shared<TerminalSession<Stream>>(std::move(stream_), client_, host_)->Start(std::move(request_));
    return;
  }
  if (request_.method() != http::verb::get && request_.method() != http::verb::head)
    return Send(http::status::method_not_allowed, "text/plain; charset=utf-8", "Nur GET und HEAD.\n");
  auto file = FindPageFile(target, site_.pageDir);
  if (!file) return Send(http::status::not_found, "text/plain; charset=utf-8", "Nicht gefunden.\n");
  // The page itself is fetched anew every time, so a changed server never
  // meets an old page.
  const bool page = file->contentType.starts_with("text/html");
  Send(http::status::ok, file->contentType, std::move(file->body), page ? "no-store" : "no-cache");
}

template <class Stream>
void HttpConnection<Stream>::Send(http::status status, const std::string& type, std::string body,
                                  const std::string& caching, const std::string& location) {
  response_ = std::make_shared<http::response<http::string_body>>(status, request_.version());
  response_->set(http::field::server, "SAPIENTRON");
  response_->set(http::field::content_type, type);
  response_->set(http::field::cache_control, caching);
  if (!location.empty()) response_->set(http::field::location, location);
  const auto hostField = request_[http::field::host];
  const std::string_view host(hostField.data(), hostField.size());
  response_->set("Content-Security-Policy",
                 IsServerName(host, site_.names) ? SecurityPolicy(host) : "default-src 'none'; frame-ancestors 'none'");
  response_->set("X-Content-Type-Options", "nosniff");
  response_->keep_alive(request_.keep_alive());
  response_->body() = std::move(body);
  response_->prepare_payload();
  // HEAD is answered as GET, with the length of the body that GET sends.
  if (request_.method() == http::verb::head) response_->body().clear();
  http::async_write(stream_, *response_, [self = this->shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return;
    if (!self->response_->keep_alive()) {
      beast::error_code ignored;
      beast::get_lowest_layer(self->stream_).socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      return;
    }
    self->Read();
  });
}

template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;

}  // namespace web
