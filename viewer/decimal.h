// Numbers in escape sequences, written without a temporary string: the
// pictures are long runs of them.
#pragma once
#include <string>

namespace viewer {

// Writes v (0 or more) in decimal at w; the end of it.
inline char* WriteNumber(char* w, int v) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) *w++ = buf[--n];
  return w;
}

inline void AppendNumber(std::string& out, int v) {
  char buf[12];
  out.append(buf, WriteNumber(buf, v));
}

}  // namespace viewer
