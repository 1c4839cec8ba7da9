// One HTTP connection: answers requests for the page's files and hands a
// WebSocket upgrade of the page to a new terminal session.  Over TLS its
// handshake comes first; a client that speaks plain HTTP to it gets nothing.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminalsession.h"

namespace web {

// What every connection of a server shares.
struct Site {
  std::string pageDir;             // the page's files
  std::vector<std::string> names;  // the names a Host header may give
  std::string pathPrefix;          // what everything is served below (--pfad), "" for the root
};

template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
 public:
  HttpConnection(Stream stream, std::string client, const Site& site, SessionHost& host);
  void Start();

 private:
  void Read();
  void Answer();
  void Send(http::status status, const std::string& type, std::string body, const std::string& caching = "no-cache",
            const std::string& location = "");

  Stream stream_;
  std::string client_;
  const Site& site_;
  SessionHost& host_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::request<http::string_body> request_;
  std::shared_ptr<http::response<http::string_body>> response_;
};

extern template class HttpConnection<PlainStream>;
extern template class HttpConnection<TlsStream>;

}  // namespace web
