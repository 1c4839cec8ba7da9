/*
 * Builds one settings value in layers, each able to override the one before: built-in defaults,
 * SAPIENTRON.INI in the current directory, then environment variables. File lines and variables
 * both end in Apply, which maps a key to its field, so the two sources share the same rules for
 * values. The result is cached in g_settings on first use and replaced only by a reload.
 */
#include "services/settings.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "services/cp437.h"
#include "services/errors.h"
#include "services/files.h"

namespace services {

namespace {

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// Compared exactly, so "Ja" or an empty text counts as false.
bool Truthy(const std::string& v) {
  return v == "1" || v == "yes" || v == "ja" || v == "on" || v == "true";
}

// Unknown keys are ignored, and a refused value leaves what an earlier line or layer had set. An
// empty scramble key, mixing constant or password is refused; an empty printer is taken.
void Apply(Settings& s, const std::string& key, const std::string& utf8Value) {
  std::string v = Utf8ToCp437(utf8Value);
  if (key == "scramble_key") {
    if (!v.empty()) s.scrambleKey = v;
  } else if (key == "mix_constant") {
    if (!v.empty()) s.mixConstant = v;
  } else if (key == "overview_password") {
    if (!v.empty()) s.overviewPassword = v;
  } else if (key == "printer") {
    s.printer = utf8Value;
  } else if (key == "printer_utf8") {
    // An empty value leaves the choice to the kind of target.
    if (utf8Value.empty()) s.printerUtf8.reset();
    else s.printerUtf8 = Truthy(utf8Value);
  } else if (key == "printer_timeout") {
    char* end = nullptr;
    const double seconds = std::strtod(utf8Value.c_str(), &end);
    // "30" passes; "30s", "inf", "0" and an empty text do not, and the earlier time-out stays.
    if (end != utf8Value.c_str() && *end == '\0' && std::isfinite(seconds) && seconds > 0) s.printerTimeout = seconds;
  } else if (key == "bell") {
    s.bell = Truthy(utf8Value);
  } else if (key == "picture_protocol") {
    s.pictureProtocol = utf8Value;
  } else if (key == "exchange_tolerance") {
    s.exchangeTolerance = utf8Value;
  } else if (key == "antworten_gross_klein") {
    // Any other word keeps the system's rule.
    s.answerCaseIgnored = Trim(utf8Value) == "egal";
  }
}

std::optional<Settings> g_settings;

Settings Load() {
  Settings s;
  if (auto text = ReadWholeFile("SAPIENTRON.INI"))
    s = ParseSettings(*text);
  else
    s.fileUnreadable = LastErrorCode() != kFileNotFound;
  static const struct {
    const char* env;
    const char* key;
  } kEnv[] = {{"SAPIENTRON_SCRAMBLE_KEY", "scramble_key"},
              {"SAPIENTRON_MIX_CONSTANT", "mix_constant"},
              {"SAPIENTRON_OVERVIEW_PASSWORD", "overview_password"},
              {"SAPIENTRON_PRINTER", "printer"},
              {"SAPIENTRON_PRINTER_UTF8", "printer_utf8"},
              {"SAPIENTRON_PRINTER_TIMEOUT", "printer_timeout"},
              {"SAPIENTRON_BELL", "bell"},
              {"SAPIENTRON_PICTURE_PROTOCOL", "picture_protocol"},
              {"SAPIENTRON_EXCHANGE_TOLERANCE", "exchange_tolerance"},
              {"SAPIENTRON_ANTWORTEN_GROSS_KLEIN", "antworten_gross_klein"}};
  // A variable that is set but empty still counts, so an empty SAPIENTRON_PRINTER switches off the
  // printer named in the file.
  for (auto& e : kEnv)
    if (const char* v = ::secure_getenv(e.env)) Apply(s, e.key, v);
  return s;
}

}  // namespace

Settings ParseSettings(const std::string& fileText) {
  Settings s;
  std::size_t pos = 0;
  while (pos < fileText.size()) {
    auto end = fileText.find('\n', pos);
    std::string line = fileText.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? fileText.size() : end + 1;
    line = Trim(line);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    // The first "=" splits the line, so the value may contain more: "printer=|lp -o a=b" gives
    // "|lp -o a=b".
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Apply(s, key, Trim(line.substr(eq + 1)));
  }
  return s;
}

const Settings& GetSettings() {
  if (!g_settings) g_settings = Load();
  return *g_settings;
}

// Assigns into the existing object, so references handed out by GetSettings stay valid and show
// the new values.
void ReloadSettings() { g_settings = Load(); }

}  // namespace services
