#include "tls.h"

#include <openssl/ssl.h>

namespace web {

std::optional<boost::asio::ssl::context> MakeTlsContext(const std::string& certificate, const std::string& key,
                                                        std::string& error) {
  namespace ssl = boost::asio::ssl;
  ssl::context context(ssl::context::tls_server);
  context.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                      ssl::context::single_dh_use);
  ::SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  boost::system::error_code ec;
  context.use_certificate_chain_file(certificate, ec);
  if (ec) {
    error = "Zertifikat " + certificate + " nicht lesbar: " + ec.message();
    return std::nullopt;
  }
  context.use_private_key_file(key, ssl::context::pem, ec);
  if (ec) {
    error = "Schlüssel " + key + " nicht lesbar: " + ec.message();
    return std::nullopt;
  }
  if (::SSL_CTX_check_private_key(context.native_handle()) != 1) {
    error = "Schlüssel " + key + " gehört nicht zum Zertifikat " + certificate;
    return std::nullopt;
  }
  return context;
}

}  // namespace web
