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
  // A short wait on the input keeps polling loops from burning a core.
  if (!s.backend->ReadKey(20, ev)) {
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

namespace detail {
int NextKeyCode() {
  auto& s = State();
  s.altHeld = false;
  if (!s.backend) return key::kEsc;
  for (;;) {
    detail::TickClock();
    detail::Present();
    KeyEvent ev;
    if (s.backend->ReadKey(250, ev)) {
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
