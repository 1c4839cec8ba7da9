/*
 * Drives a program from a list of steps instead of a terminal. FromEnvironment reads the whole
 * script, parses it and sets the starting clock before the program asks for its first key; a
 * script or time it cannot use is reported on stderr and thrown as ProgramExit with status 2.
 * ReadKey then walks the steps, taking snapshots on the way to the next key. The position and the
 * clock are shared between parent and child through a temporary file: RunChild writes it, the
 * child's FromEnvironment picks it up, and the child's Finish writes it back. A child must
 * therefore reach Finish for the parent to go on at the right step.
 */
#include "console/scripted.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "console/spawn.h"
#include "console/state.h"
#include "services/cp437.h"

extern char** environ;

namespace console {

namespace {

struct NamedKey {
  const char* name;
  int code;  // ordinary code, or minus the scan code
};

constexpr NamedKey kNamedKeys[] = {
    {"Enter", 13},        {"Esc", 27},          {"Tab", 9},          {"Shift+Tab", -15},
    {"Backspace", 8},     {"Space", 32},        {"Home", -71},       {"End", -79},
    {"PgUp", -73},        {"PgDn", -81},        {"Ins", -82},        {"Del", -83},
    {"Up", -72},          {"Down", -80},        {"Left", -75},       {"Right", -77},
    {"Ctrl+Left", -115},  {"Ctrl+Right", -116}, {"Ctrl+End", -117},
};

std::string Trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Names match exactly, case included, so "enter" and "Alt+a" are unknown. The event is changed
// only when the answer is true.
bool NameToKey(const std::string& name, KeyEvent& ev) {
  for (auto& k : kNamedKeys)
    if (name == k.name) {
      ev.keyString = key::StringOf(k.code);
      return true;
    }
  if (name.size() >= 2 && name[0] == 'F') {
    int n = std::atoi(name.c_str() + 1);
    // F1 gives 59 and F10 gives 68. Comparing with the rebuilt name refuses "F05" and "F5x", which
    // atoi alone would take for 5.
    if (n >= 1 && n <= 10 && name == "F" + std::to_string(n)) {
      ev.keyString = key::Extended(58 + n);
      return true;
    }
  }
  if (name.size() == 5 && name.compare(0, 4, "Alt+") == 0) {
    char c = name[4];
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      ev.keyString = key::Extended(key::AltScanCode(c));
      ev.alt = true;
      return true;
    }
  }
  return false;
}

}  // namespace

// Stops at the first bad line; the steps gathered before it stay in the result, so a caller has to
// look at error first.
ScriptParse ParseKeyScript(const std::string& text) {
  ScriptParse out;
  // Lines as getline gives them, without a string stream: every scripted
  // run parses its keys, and the first stream of a program sets up the
  // locale machinery, which costs more than the whole parse.
  int lineNo = 0;
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a newline ends at the end of the text; at then lies one past it, which
    // ends the loop.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string raw = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    // Tested on the untrimmed line, so blanks after the text are typed as well. An indented "text
    // " line is not recognised and ends as an unknown line.
    if (raw.compare(0, 5, "text ") == 0) {
      // Converted first, so that each character is one byte and becomes one key step: "text ab"
      // gives two steps.
      std::string cp = services::Utf8ToCp437(raw.substr(5));
      for (char c : cp) {
        ScriptStep st;
        st.key.keyString = std::string(1, c);
        out.steps.push_back(st);
      }
      continue;
    }
    if (line == "snapshot") {
      ScriptStep st;
      st.kind = ScriptStep::kSnapshot;
      out.steps.push_back(st);
      continue;
    }
    if (line.compare(0, 6, "sleep ") == 0) {
      char* end = nullptr;
      std::string num = Trim(line.substr(6));
      double s = std::strtod(num.c_str(), &end);
      // The whole rest must be a number. "sleep 1.5s" stops at the s, falls through to the key
      // names and is reported as an unknown line.
      if (end && *end == '\0' && s >= 0 && !num.empty()) {
        ScriptStep st;
        st.kind = ScriptStep::kSleep;
        st.seconds = s;
        out.steps.push_back(st);
        continue;
      }
    }
    ScriptStep st;
    if (NameToKey(line, st.key)) {
      out.steps.push_back(st);
      continue;
    }
    out.error = "line " + std::to_string(lineNo) + ": unknown key script line: " + line;
    return out;
  }
  return out;
}

// Returns the reason for a failure, or an empty string on success. After a failure text may hold
// the part read so far.
std::string ReadKeyScript(const std::string& path, std::string& text) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read";
  struct stat st;
  // Opening a directory for reading succeeds and only the read fails, so it is told apart here for
  // a clearer message.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return "is a directory";
  }
  // A script is a few lines; a device that never ends (/dev/zero) must not
  // fill the memory.
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return "cannot read";
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kMaxKeyScriptBytes) {
      ::close(fd);
      return "longer than " + std::to_string(kMaxKeyScriptBytes >> 20) + " MiB";
    }
  }
  ::close(fd);
  return {};
}

std::optional<double> ParseScriptTime(const std::string& text) {
  std::tm tm{};
  int d, m, y, hh, mm, ss;
  char rest;
  // Exactly 6 fields: a seventh means that something other than blanks follows the seconds.
  if (std::sscanf(text.c_str(), "%d.%d.%d %d:%d:%d %c", &d, &m, &y, &hh, &mm, &ss, &rest) != 6) return std::nullopt;
  // mktime would carry an hour of 25 into the next day, and the check after it compares only day
  // and month, so ranges are refused beforehand.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 ||
      ss > 59)
    return std::nullopt;
  tm.tm_mday = d;
  tm.tm_mon = m - 1;
  tm.tm_year = y - 1900;
  tm.tm_hour = hh;
  tm.tm_min = mm;
  tm.tm_sec = ss;
  // Lets the library decide whether summer time applies on that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // A day the month does not have (31.02.) would roll over into the next.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != d || tm.tm_mon != m - 1) return std::nullopt;
  return static_cast<double>(t);
}

std::string FormatSnapshot(const ScreenImage& screen) {
  std::string out;
  for (int r = 0; r < kRows; ++r) {
    std::string row;
    for (int c = 0; c < kColumns; ++c) row.push_back(static_cast<char>(screen[static_cast<std::size_t>(r * kColumns + c)].ch));
    out += services::Cp437ToUtf8(row, true) + "\n";
  }
  static const char* hex = "0123456789abcdef";
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      auto a = screen[static_cast<std::size_t>(r * kColumns + c)].attr;
      // High digit first: attribute 31 is written as "1f".
      out.push_back(hex[a >> 4]);
      out.push_back(hex[a & 15]);
    }
    out.push_back('\n');
  }
  out += "=\n";
  return out;
}

ScriptedBackend::ScriptedBackend(std::vector<ScriptStep> steps, double startTime, std::string screenFile)
    : steps_(std::move(steps)), now_(startTime), screenFile_(std::move(screenFile)) {}

std::unique_ptr<ScriptedBackend> ScriptedBackend::FromEnvironment() {
  const char* keys = ::secure_getenv("SAPIENTRON_KEYS");
  std::string text;
  if (std::string fault = ReadKeyScript(keys ? keys : "", text); !fault.empty()) {
    std::fprintf(stderr, "SAPIENTRON_KEYS: %s: %s\n", keys ? keys : "", fault.c_str());
    throw ProgramExit{2};
  }
  ScriptParse parse = ParseKeyScript(text);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "SAPIENTRON_KEYS: %s\n", parse.error.c_str());
    throw ProgramExit{2};
  }
  double start = static_cast<double>(std::time(nullptr));
  if (const char* t = ::secure_getenv("SAPIENTRON_TIME")) {
    auto parsed = ParseScriptTime(t);
    if (!parsed) {
      std::fprintf(stderr, "SAPIENTRON_TIME: expected \"dd.mm.yyyy hh:mm:ss\"\n");
      throw ProgramExit{2};
    }
    start = *parsed;
  }
  const char* screen = ::secure_getenv("SAPIENTRON_SCREEN");
  auto backend = std::make_unique<ScriptedBackend>(std::move(parse.steps), start, screen ? screen : "");
  backend->fromEnvironment_ = true;
  // A child program continues its parent's script where the parent is.
  if (const char* state = ::secure_getenv("SAPIENTRON_SCRIPT_STATE")) {
    backend->stateFile_ = state;
    std::ifstream st(state);
    std::size_t pos;
    double now;
    // Replaces the start time set above. If the file does not give both numbers, the script starts
    // at its first step.
    if (st >> pos >> now) {
      backend->position_ = pos;
      backend->now_ = now;
    }
  }
  if (const char* dt = ::secure_getenv("SAPIENTRON_DISPLAY")) backend->displayType_ = std::atoi(dt);
  return backend;
}

void ScriptedBackend::Snapshot(const ScreenImage& screen) {
  // A run from the environment keeps its screens only in the screen file.
  if (fromEnvironment_ && screenFile_.empty()) return;
  std::string text = FormatSnapshot(screen);
  if (!fromEnvironment_) snapshots_.push_back(text);
  if (screenFile_.empty()) return;
  std::ofstream out(screenFile_, std::ios::binary | std::ios::app);
  out << text;
}

// The timeout is ignored. A step counts as used once it is fetched, so a sleep is not repeated by
// the next call.
bool ScriptedBackend::ReadKey(int, KeyEvent& event) {
  while (position_ < steps_.size()) {
    const ScriptStep& st = steps_[position_++];
    if (st.kind == ScriptStep::kSnapshot) {
      // Brings the clock cells up to date before the screen is recorded.
      detail::TickClock();
      Snapshot(detail::State().screen);
      continue;
    }
    if (st.kind == ScriptStep::kSleep) {
      now_ += st.seconds;
      // Looks to the caller like a wait that ended without a key.
      return false;
    }
    event = st.key;
    return true;
  }
  throw ProgramExit{kExitKeysExhausted};
}

int ScriptedBackend::RunChild(const std::vector<std::string>& argv) {
  char tmpl[] = "/tmp/sapientron-script-XXXXXX";
  int fd = ::mkstemp(tmpl);
  if (fd < 0) return -1;
  {
    // to_string keeps the clock in fixed notation: 1700000000.5 becomes "1700000000.500000", where
    // a stream's default of six digits would give "1.7e+09".
    std::string state = std::to_string(position_) + " " + std::to_string(now_) + "\n";
    if (::write(fd, state.data(), state.size()) < 0) {
      ::close(fd);
      ::unlink(tmpl);
      return -1;
    }
    ::close(fd);
  }
  // The variables are changed after the fork, in the child alone; the parent's environment stays
  // as it was. Without a screen file the child records no snapshots.
  int code = SpawnAndWait(argv, [&] {
    ::setenv("SAPIENTRON_SCRIPT_STATE", tmpl, 1);
    ::unsetenv("SAPIENTRON_SCREEN");
  });
  std::ifstream st(tmpl);
  std::size_t pos;
  double now;
  // A child that never wrote the file leaves the parent's own values in it, so the script goes on
  // where it stood.
  if (st >> pos >> now) {
    position_ = pos;
    now_ = now;
  }
  ::unlink(tmpl);
  // The keys ran out inside the child: the whole run ends there.
  if (code == kExitKeysExhausted && position_ >= steps_.size()) throw ProgramExit{kExitKeysExhausted};
  return code == 127 ? -1 : code;
}

void ScriptedBackend::Finish(const ScreenImage& finalScreen) {
  // A second call must neither record the final screen again nor rewrite the state file.
  if (finished_) return;
  finished_ = true;
  Snapshot(finalScreen);
  if (!stateFile_.empty()) {
    std::ofstream st(stateFile_, std::ios::trunc);
    st << position_ << " " << std::to_string(now_) << "\n";
  }
}

}  // namespace console
