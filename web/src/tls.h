// TLS of the server: its certificate chain and private key, read once at
// the start (while the server may still read what only root may read).
#pragma once
#include <boost/asio/ssl/context.hpp>
#include <optional>
#include <string>

namespace web {

// A server context of TLS 1.2 and later with the certificate chain and the
// private key of these PEM files; nothing, with the reason in German in
// error, when either cannot be read or they do not belong together.
std::optional<boost::asio::ssl::context> MakeTlsContext(const std::string& certificate, const std::string& key,
                                                        std::string& error);

}  // namespace web
