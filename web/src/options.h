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
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing on an error
  std::string error;               // German, for standard error
};

// --listen HOST:PORT, --programm NAME, --max-sitzungen N, --leerlauf MINUTEN,
// --pfad /PFAD.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace web
