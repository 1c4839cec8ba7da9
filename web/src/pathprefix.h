// Requests below the server's path prefix (--pfad): what the rest of the
// server sees of a request target.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace web {

struct LocalTarget {
  // The target with the prefix taken off ("/klasse7a/xterm.js?x" ->
  // "/xterm.js?x"); empty when the target lies outside the prefix.
  std::optional<std::string_view> local;
  // The prefix itself without its slash ("/klasse7a", "/klasse7a?vorlesen=1"):
  // the page's relative addresses need the slash, so the browser is sent there.
  std::optional<std::string> redirect;
};

LocalTarget BelowPrefix(std::string_view target, std::string_view prefix);

}  // namespace web
