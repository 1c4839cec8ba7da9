#include "options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace web {

namespace {

bool ParseInt(const std::string& text, long min, long max, long& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && out >= min && out <= max;
}

bool ParseMinutes(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && out > 0 && out <= 24 * 60;
}

bool ParseListen(const std::string& text, Options& o) {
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
  if (text.empty() || text.front() != '/') return false;
  std::string path = text;
  if (path.back() == '/') path.pop_back();
  if (path.size() > 200) return false;
  std::size_t start = 1;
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
  out = path;
  return true;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (i + 1 >= args.size()) return {std::nullopt, "Option ohne Wert oder unbekannt: " + name};
    const std::string& value = args[++i];
    long number = 0;
    if (name == "--listen") {
      if (!ParseListen(value, o)) return {std::nullopt, "--listen erwartet ADRESSE:PORT, nicht " + value};
    } else if (name == "--programm") {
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
    } else {
      return {std::nullopt, "Unbekannte Option: " + name};
    }
  }
  return {o, ""};
}

}  // namespace web
