// The command line of the web server.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace web {

struct Options {
  std::string host = "127.0.0.1";
  unsigned short port = 8437;  // 0: any free port (the address is printed)
  std::string program = "sapi_5a";
  int maxSessions = 60;
  double idleMinutes = 30;  // fractions allowed
  // The path the page and its WebSocket are served below ("/klasse7a"),
  // empty for the root: one address of a reverse proxy for each server.
  std::string pathPrefix;
  std::string account;      // --benutzer: the account it serves as, when started by root
  std::string certificate;  // --zertifikat and --schluessel: TLS with this
  std::string key;          // certificate chain and private key (PEM)
  bool withoutTls = false;  // --ohne-tls: plain HTTP beyond the loopback address
  std::vector<std::string> names;  // --name: further names the Host header may give

  bool Tls() const { return !certificate.empty(); }
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing on an error
  std::string error;               // German, for standard error
};

// --listen HOST:PORT, --programm NAME, --max-sitzungen N, --leerlauf MINUTEN,
// --pfad /PFAD, --benutzer NAME, --zertifikat DATEI, --schluessel DATEI,
// --ohne-tls, --name NAME (more than once).  Refuses plain HTTP on an
// address other than a loopback one unless --ohne-tls says a proxy in front
// speaks TLS, and an address for every interface without a --name (no
// browser can name 0.0.0.0 in its Host header).
ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace web
