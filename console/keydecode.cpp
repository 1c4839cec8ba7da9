#include "console/keydecode.h"

#include <cstdlib>
#include <string>

#include "services/cp437.h"

namespace console {

namespace {

// Final byte of "ESC [ ..." or "ESC O ..." without a number.
int ScanOfFinal(char final, int modifier) {
  bool ctrl = modifier == 5;
  switch (final) {
    case 'A': return key::kUp;
    case 'B': return key::kDown;
    case 'C': return ctrl ? key::kCtrlRight : key::kRight;
    case 'D': return ctrl ? key::kCtrlLeft : key::kLeft;
    case 'H': return key::kHome;
    case 'F': return ctrl ? key::kCtrlEnd : key::kEnd;
    case 'Z': return key::kShiftTab;
    case 'P': return key::kF1;
    case 'Q': return key::kF2;
    case 'R': return key::kF3;
    case 'S': return key::kF4;
    // rxvt sends Ctrl+arrows as ESC O a..d
    case 'c': return key::kCtrlRight;
    case 'd': return key::kCtrlLeft;
    default: return 0;
  }
}

// "ESC [ n ~" and its rxvt forms "ESC [ n ^" (Ctrl).
int ScanOfTilde(int n, int modifier, char final) {
  bool ctrl = modifier == 5 || final == '^';
  switch (n) {
    case 1:
    case 7: return key::kHome;
    case 2: return key::kIns;
    case 3: return key::kDel;
    case 4:
    case 8: return ctrl ? key::kCtrlEnd : key::kEnd;
    case 5: return key::kPgUp;
    case 6: return key::kPgDn;
    case 11: return key::kF1;
    case 12: return key::kF2;
    case 13: return key::kF3;
    case 14: return key::kF4;
    case 15: return key::kF5;
    case 17: return key::kF6;
    case 18: return key::kF7;
    case 19: return key::kF8;
    case 20: return key::kF9;
    case 21: return key::kF10;
    default: return 0;
  }
}

KeyEvent Ordinary(int code) { return KeyEvent{std::string(1, static_cast<char>(code)), false}; }

// A terminal's answer to a query starts with ESC [ and a private marker
// (? < = >), or is an application program command ESC _ ... ESC \ (the
// graphics replies).  No key starts so.
bool IsPrivateAnswer(std::string_view in, std::size_t i) {
  return i + 2 < in.size() && in[i + 1] == '[' && in[i + 2] >= '<' && in[i + 2] <= '?';
}
bool IsCommandString(std::string_view in, std::size_t i) { return i + 1 < in.size() && in[i + 1] == '_'; }

// The index after a whole answer at i (ESC), or 0 when none ends there.
std::size_t AnswerEnd(std::string_view in, std::size_t i) {
  if (IsPrivateAnswer(in, i)) {
    std::size_t j = i + 3;
    while (j < in.size() && static_cast<unsigned char>(in[j]) >= 0x20 && static_cast<unsigned char>(in[j]) <= 0x3F) ++j;
    return j < in.size() && in[j] >= 0x40 && in[j] <= 0x7E ? j + 1 : 0;
  }
  if (IsCommandString(in, i))
    for (std::size_t j = i + 2; j + 1 < in.size(); ++j)
      if (in[j] == '\x1b' && in[j + 1] == '\\') return j + 2;
  return 0;
}

}  // namespace

DecodedInput DecodeTerminalInput(std::string_view in, bool complete) {
  DecodedInput out;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b == 0x1B) {
      if (i + 1 >= in.size()) {
        if (!complete) break;
        out.keys.push_back(Ordinary(27));
        ++i;
        continue;
      }
      char next = in[i + 1];
      // Answers of the terminal to a query (device attributes, graphics
      // replies) are no keys, also when they come late.
      if (std::size_t end = AnswerEnd(in, i); end != 0) {
        i = end;
        continue;
      }
      if (!complete && (IsPrivateAnswer(in, i) || IsCommandString(in, i))) break;
      if (next == '[' || next == 'O') {
        // Control sequence: parameters, then one final byte.
        std::size_t j = i + 2;
        // The Linux console writes F1..F5 as ESC [ [ A..E.
        if (next == '[' && j < in.size() && in[j] == '[') {
          if (j + 1 >= in.size()) {
            if (!complete) break;
            out.keys.push_back(Ordinary(27));
            i += 1;
            continue;
          }
          char f = in[j + 1];
          if (f >= 'A' && f <= 'E') out.keys.push_back(KeyEvent{key::Extended(key::kF1 + (f - 'A')), false});
          i = j + 2;
          continue;
        }
        while (j < in.size() && ((in[j] >= '0' && in[j] <= '9') || in[j] == ';')) ++j;
        if (j >= in.size()) {
          if (!complete) break;
          // An unfinished sequence: take ESC alone and go on.
          out.keys.push_back(Ordinary(27));
          i += 1;
          continue;
        }
        char final = in[j];
        std::string params(in.substr(i + 2, j - i - 2));
        int first = params.empty() ? 0 : std::atoi(params.c_str());
        int modifier = 0;
        if (auto semi = params.find(';'); semi != std::string::npos) modifier = std::atoi(params.c_str() + semi + 1);
        int scan = 0;
        if (final == '~' || final == '^') {
          scan = ScanOfTilde(first, modifier, final);
        } else if (next == 'O' && first == 0 && final == 'M') {
          out.keys.push_back(Ordinary(13));  // keypad Enter
        } else {
          scan = ScanOfFinal(final, modifier);
        }
        if (scan) out.keys.push_back(KeyEvent{key::Extended(scan), false});
        i = j + 1;
        continue;
      }
      // ESC followed at once by a letter or digit is Alt+that key.
      int alt = key::AltScanCode(next);
      if (alt) {
        out.keys.push_back(KeyEvent{key::Extended(alt), true});
        i += 2;
        continue;
      }
      out.keys.push_back(Ordinary(27));
      ++i;
      continue;
    }
    if (b == 0x7F || b == 0x08) {
      out.keys.push_back(Ordinary(8));
      ++i;
      continue;
    }
    if (b == 0x0A) {
      out.keys.push_back(Ordinary(13));
      ++i;
      continue;
    }
    if (b < 0x80) {
      if (b != 0) out.keys.push_back(Ordinary(b));
      ++i;
      continue;
    }
    // UTF-8: wait for the rest of a sequence that has not arrived yet.
    std::size_t len = (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + len > in.size() && !complete) break;
    std::size_t pos = i;
    char32_t cp = services::DecodeUtf8(in, pos);
    int c = services::UnicodeToCp437(cp);
    if (c > 0) out.keys.push_back(Ordinary(c));
    i = pos;
  }
  out.consumed = i;
  return out;
}

}  // namespace console
