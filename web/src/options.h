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
};

struct ParsedOptions {
  std::optional<Options> options;  // nothing on an error
  std::string error;               // German, for standard error
};

// --listen HOST:PORT, --programm NAME, --max-sitzungen N, --leerlauf MINUTEN.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

}  // namespace web
