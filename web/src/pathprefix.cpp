/*
 * Sorts a request target into inside the prefix, the bare prefix to redirect, or outside; local is
 * a view into target's characters.
 */
#include "pathprefix.h"

namespace web {

LocalTarget BelowPrefix(std::string_view target, std::string_view prefix) {
  if (prefix.empty()) return {target, std::nullopt};
  if (target.substr(0, prefix.size()) != prefix) return {};
  const std::string_view rest = target.substr(prefix.size());
  if (rest.empty() || rest.front() == '?') return {std::nullopt, std::string(prefix) + "/" + std::string(rest)};
  // With the prefix "/klasse7a", "/klasse7ab" leaves "b" and lies outside.
  if (rest.front() != '/') return {};
  return {rest, std::nullopt};
}

}  // namespace web
