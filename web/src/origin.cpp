/*
 * Compares the Host and Origin headers without regard to case. IsServerName drops the port and
 * looks the name up in the server's list, while IsOwnOrigin keeps it, so that a page on another
 * port of the same host does not count as the server's own.
 */
#include "origin.h"

#include <algorithm>
#include <cctype>

namespace web {

namespace {

// The sizes are compared first, since std::equal reads as many characters of b as a has.
bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// "name:port", "[::1]:port" or a name alone: the name; nothing when what
// follows the name is no port.
std::string_view NameOf(std::string_view host) {
  std::size_t end = host.find(':');
  // The first colon of "[::1]:8437" lies inside the address, so the end is moved behind the
  // bracket. The brackets stay part of the name.
  if (!host.empty() && host.front() == '[') {
    end = host.find(']');
    if (end == std::string_view::npos) return {};
    ++end;
  }
  if (end == std::string_view::npos) return host;
  std::string_view port = host.substr(end);
  // "name:" with no digits after it is refused too.
  if (port.size() < 2 || port.front() != ':' ||
      !std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  return host.substr(0, end);
}

}  // namespace

bool IsOwnOrigin(std::string_view origin, std::string_view host) {
  if (host.empty()) return false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (origin.size() > scheme.size() && EqualNoCase(origin.substr(0, scheme.size()), scheme))
      return EqualNoCase(origin.substr(scheme.size()), host);
  }
  return false;
}

bool IsServerName(std::string_view host, const std::vector<std::string>& names) {
  const std::string_view name = NameOf(host);
  return !name.empty() &&
         std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(name, n); });
}

}  // namespace web
