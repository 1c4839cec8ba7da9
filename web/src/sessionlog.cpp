/*
 * Joins local time, client and text into one string before writing, so that each event goes out in
 * a single fwrite and is flushed at once.
 */
#include "sessionlog.h"

#include <cstdio>
#include <ctime>
#include <string>

namespace web {

void LogLine(std::string_view client, std::string_view text) {
  std::time_t now = std::time(nullptr);
  struct tm local;
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " " + std::string(client) + " " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace web
