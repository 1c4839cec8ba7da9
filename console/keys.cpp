#include <algorithm>
#include <cmath>
#include <cstring>

#include "console/console.h"
#include "console/state.h"

namespace console {

namespace key {

namespace {
// PC scan codes of the letter keys, A..Z.
constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
}  // namespace

int AltScanCode(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
  if (c >= '1' && c <= '9') return 120 + (c - '1');
  if (c == '0') return 129;
  return 0;
}

char AltLetter(int scan) {
  for (int i = 0; i < 26; ++i)
    if (kLetterScan[i] == scan) return static_cast<char>('A' + i);
  if (scan >= 120 && scan <= 128) return static_cast<char>('1' + (scan - 120));
  if (scan == 129) return '0';
  return 0;
}

std::string Extended(int scanCode) { return std::string(1, '\0') + static_cast<char>(scanCode); }

int CodeOf(std::string_view keyString) {
  if (keyString.empty()) return 0;
  if (keyString[0] == '\0' && keyString.size() >= 2) return -static_cast<unsigned char>(keyString[1]);
  return static_cast<unsigned char>(keyString[0]);
}

std::string StringOf(int keyCode) {
  if (keyCode == 0) return {};
  if (keyCode < 0) return Extended(-keyCode);
  return std::string(1, static_cast<char>(keyCode));
}

}  // namespace key

using detail::State;

std::string PollKey() {
  auto& s = State();
  s.altHeld = false;
  detail::TickClock();
  detail::Present();
  if (!s.backend) return {};
  KeyEvent ev;
  const bool got = s.backend->ReadKey(detail::WaitMilliseconds(), ev);
  detail::ForgetPassedWake();
  if (!got) {
    detail::TickClock();
    return {};
  }
  s.altHeld = ev.alt;
  return ev.keyString;
}

int WaitKey() {
  auto& s = State();
  if (s.backend) s.backend->DropTypeAhead();
  return detail::NextKeyCode();
}

namespace {
double Now() { return State().backend ? State().backend->Now() : 0; }

void WakeBy(double moment) {
  double& at = State().wakeAt;
  if (at == 0 || moment < at) at = moment;
}
}  // namespace

void WakeAfter(double seconds) { WakeBy(Now() + std::max(0.0, seconds)); }

void WakeAtNextSecond() { WakeBy(std::floor(Now()) + 1); }

namespace detail {
int WaitMilliseconds() {
  auto& s = State();
  double until = s.wakeAt;
  const double now = Now();
  // The clock's second changes with the second of the backend's time: the
  // local time differs from it by whole minutes.
  if (s.clock.running && (until == 0 || std::floor(now) + 1 < until)) until = std::floor(now) + 1;
  if (until == 0) return -1;
  const double left = until - now;
  if (left <= 0) return 0;
  // Rounded up to whole milliseconds, so that the wait does not end before
  // the moment (what is below a microsecond is the rounding of the time
  // itself); a day at the most.
  return static_cast<int>(std::ceil(std::min(left, 86400.0) * 1000 - 0.001));
}

void ForgetPassedWake() {
  auto& s = State();
  if (s.wakeAt != 0 && Now() >= s.wakeAt) s.wakeAt = 0;
}

int NextKeyCode() {
  auto& s = State();
  s.altHeld = false;
  if (!s.backend) return key::kEsc;
  for (;;) {
    detail::TickClock();
    detail::Present();
    KeyEvent ev;
    const bool got = s.backend->ReadKey(WaitMilliseconds(), ev);
    ForgetPassedWake();
    if (got) {
      s.altHeld = ev.alt;
      return key::CodeOf(ev.keyString);
    }
  }
}
}  // namespace detail

bool AltHeld() { return State().altHeld; }

// A terminal sends the digits of the keypad as they are; there is no
// NumLock the program could switch, so the wish is only remembered.
void SetNumLock(bool on) { State().numLock = on; }

}  // namespace console
