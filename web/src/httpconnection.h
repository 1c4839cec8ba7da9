// One HTTP connection: answers requests for the page's files and hands a
// WebSocket upgrade of the page to a new terminal session.
#pragma once
#include <memory>
#include <string>

#include "terminalsession.h"

namespace web {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // pathPrefix: the path everything is served below (--pfad), "" for the root.
  HttpConnection(asio::ip::tcp::socket socket, const std::string& pageDir, const std::string& pathPrefix,
                 SessionHost& host);
  void Start();

 private:
  void Read();
  void Answer();
  void Send(http::status status, const std::string& type, std::string body, const std::string& location = "");

  beast::tcp_stream stream_;
  const std::string& pageDir_;
  const std::string& pathPrefix_;
  SessionHost& host_;
  std::string client_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::shared_ptr<http::response<http::string_body>> response_;
};

}  // namespace web
