// Numbers in escape sequences, appended without a temporary string: the
// pictures are long runs of them.
#pragma once
#include <string>

namespace viewer {

inline void AppendNumber(std::string& out, int v) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) out.push_back(buf[--n]);
}

}  // namespace viewer
