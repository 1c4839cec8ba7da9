/*
 * Turns the argument list into one Options value or a German error text. ParseOptions walks the
 * arguments once and checks each value by itself with the small parsers; Contradiction then judges
 * the options together. A failure returns no options at all, so a half-filled Options never leaves
 * here and the parsers may write to their output before they refuse.
 */
#include "options.h"

#include <boost/asio/ip/address.hpp>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace web {

namespace {

// Empty text, trailing characters and overflow all fail. out may already hold a number outside the
// range when this returns false, so use it only on true.
bool ParseInt(const std::string& text, long min, long max, long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= min && out <= max;
}

// Takes fractions such as 0.5. NaN fails the comparison with 0 and infinity the upper bound of
// 1440, a full day.
bool ParseMinutes(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && out > 0 && out <= 24 * 60;
}

bool ParseListen(const std::string& text, Options& o) {
  // The last colon separates the port, because an IPv6 address has colons of its own: "[::1]:8437"
  // splits into "[::1]" and "8437".
  auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  long port = 0;
  if (!ParseInt(text.substr(colon + 1), 0, 65535, port)) return false;
  o.host = text.substr(0, colon);
  // [::1]:8437
  if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') o.host = o.host.substr(1, o.host.size() - 2);
  o.port = static_cast<unsigned short>(port);
  return true;
}

// "/klasse7a" or "/schule/klasse7a": segments of letters, digits and
// "-_.~", none of them "." or ".."; a trailing "/" is dropped and "/" alone
// is the root.  Nothing that a proxy or a browser could read another way.
bool ParsePathPrefix(const std::string& text, std::string& out) {
  if (text == "/") {
    out.clear();
    return true;
  }
  // The leading slash is required, since BelowPrefix compares the prefix with the start of a
  // request target.
  if (text.empty() || text.front() != '/') return false;
  std::string path = text;
  if (path.back() == '/') path.pop_back();
  if (path.size() > 200) return false;
  std::size_t start = 1;
  // The <= matters: "/a//" has become "/a/" of length 3 here, and after "a" start is 3. That last
  // round sees an empty segment and refuses it; with < it would pass.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view segment(path.data() + start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '_' || c == '.' || c == '~';
      if (!plain) return false;
    }
    start = end + 1;
  }
  // Written only on success and without a slash at the end: BelowPrefix expects that slash to be
  // the first character of what follows the prefix.
  out = path;
  return true;
}

// A name as a Host header gives it: letters, digits, dots and hyphens, or
// an IPv6 address in brackets.
bool IsHostName(const std::string& name) {
  if (name.empty() || name.size() > 253) return false;
  if (name.front() == '[' && name.back() == ']') return true;
  // The cast keeps bytes above 127 from reaching isalnum as negative values, which is undefined. A
  // colon is refused, so a name cannot carry a port; IsServerName compares names without one.
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return true;
}

// What the options say together.
std::string Contradiction(const Options& o) {
  // Both or neither: Tls() looks at the certificate alone, and this check lets it stand for the
  // key as well.
  if (o.certificate.empty() != o.key.empty()) return "--zertifikat und --schluessel gehören zusammen";
  if (o.Tls() && o.withoutTls) return "--ohne-tls widerspricht --zertifikat und --schluessel";
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(o.host, ec);
  if (ec) return {};  // the listener names the address it cannot have
  if (!address.is_loopback() && !o.Tls() && !o.withoutTls)
    return "--listen " + o.host +
           " ohne TLS: Namen und Passwörter gingen unverschlüsselt durchs Netz. --zertifikat DATEI --schluessel "
           "DATEI angeben, oder --ohne-tls hinter einem Proxy, der TLS spricht";
  // Besides the Host check, main prints names.front() as the address to open when the server
  // listens on every interface, so the list must not be empty then.
  if (address.is_unspecified() && o.names.empty())
    return "--listen " + o.host + " braucht --name mit dem Namen oder der Adresse, unter der die Browser den Server "
                                  "aufrufen";
  return {};
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--ohne-tls") {
      o.withoutTls = true;
      continue;
    }
    // Every option but --ohne-tls takes the next argument as its value, whatever it looks like.
    // This test comes before the name is known, so an unknown option at the very end gets the
    // message that covers both cases.
    if (i + 1 >= args.size()) return {std::nullopt, "Option ohne Wert oder unbekannt: " + name};
    const std::string& value = args[++i];
    long number = 0;
    if (name == "--listen") {
      if (!ParseListen(value, o)) return {std::nullopt, "--listen erwartet ADRESSE:PORT, nicht " + value};
    } else if (name == "--programm") {
      // Empty values are refused here and for the account and the files below, where an empty
      // string in Options means that the option was not given.
      if (value.empty()) return {std::nullopt, "--programm erwartet einen Programmnamen"};
      o.program = value;
    } else if (name == "--max-sitzungen") {
      if (!ParseInt(value, 1, 10000, number)) return {std::nullopt, "--max-sitzungen erwartet eine Zahl ab 1, nicht " + value};
      o.maxSessions = static_cast<int>(number);
    } else if (name == "--leerlauf") {
      if (!ParseMinutes(value, o.idleMinutes)) return {std::nullopt, "--leerlauf erwartet Minuten größer 0, nicht " + value};
    } else if (name == "--pfad") {
      if (!ParsePathPrefix(value, o.pathPrefix))
        return {std::nullopt, "--pfad erwartet einen Pfad wie /klasse7a (Buchstaben, Ziffern, - _ . ~), nicht " + value};
    } else if (name == "--benutzer") {
      if (value.empty()) return {std::nullopt, "--benutzer erwartet einen Kontonamen"};
      o.account = value;
    } else if (name == "--zertifikat" || name == "--schluessel") {
      if (value.empty()) return {std::nullopt, name + " erwartet eine Datei"};
      (name == "--zertifikat" ? o.certificate : o.key) = value;
    } else if (name == "--name") {
      if (!IsHostName(value)) return {std::nullopt, "--name erwartet einen Rechnernamen oder eine Adresse, nicht " + value};
      // Names add up, while a repeated option of another kind replaces the earlier value.
      o.names.push_back(value);
    } else {
      return {std::nullopt, "Unbekannte Option: " + name};
    }
  }
  if (std::string error = Contradiction(o); !error.empty()) return {std::nullopt, error};
  return {o, ""};
}

}  // namespace web
