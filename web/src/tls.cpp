/*
 * Builds the server's TLS context in a fixed order: protocol limits, certificate chain, then
 * private key, where the first file that fails ends the work with its reason in error.
 */
#include "tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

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
  // OpenSSL checks that the key belongs to the certificate.
  context.use_private_key_file(key, ssl::context::pem, ec);
  // The error code's value is a packed OpenSSL error, from which ERR_GET_REASON takes the reason.
  // This case must come before the general one, which would report a readable but foreign key as
  // unreadable.
  if (ec && ERR_GET_REASON(static_cast<unsigned long>(ec.value())) == X509_R_KEY_VALUES_MISMATCH) {
    error = "Schlüssel " + key + " gehört nicht zum Zertifikat " + certificate;
    return std::nullopt;
  }
  if (ec) {
    error = "Schlüssel " + key + " nicht lesbar: " + ec.message();
    return std::nullopt;
  }
  return context;
}

}  // namespace web
